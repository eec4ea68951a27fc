// The guide's pictures and the resources they are built into the program as.
#include "app/help_pictures.h"

#include "resources/resource_ids.h"

namespace {
struct PictureResource {
    const char *target;
    int id;
};
const PictureResource Pictures[] = {
    {"main-window.png", IDR_HELP_PICTURE_MAIN_WINDOW},
    {"device-dialog.png", IDR_HELP_PICTURE_DEVICE_DIALOG},
    {"hex-view.png", IDR_HELP_PICTURE_HEX_VIEW},
    {"help-window.png", IDR_HELP_PICTURE_HELP_WINDOW},
    {"progress-window.png", IDR_HELP_PICTURE_PROGRESS_WINDOW},
};
} // namespace

int HelpPictureResource(const std::string &target) {
    for (const PictureResource &picture : Pictures)
        if (target == picture.target)
            return picture.id;
    return 0;
}
