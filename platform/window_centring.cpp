// Screen centring of the progress window and the range dialog.
#include "platform/window_centring.h"

WindowPosition CentredWindowPosition(int screenWidth, int screenHeight, int width, int height) {
    int x = (screenWidth - width) / 2 + 4;
    x &= ~6;
    int y = (screenHeight - height) / 2;
    return {x, y};
}
