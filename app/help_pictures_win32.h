// The guide's pictures for the help window, decoded from the program's resources when the help
// first needs them.
#pragma once
#include "app/help_markdown.h"

// The pictures for LayOutHelp, with `textWidth` pixels across and the screen's twips per pixel.
HelpPictures GuidePictures(int textWidth, int twipsPerPixel);
// Lets go of the decoded pictures and the imaging component.
void ReleaseGuidePictures();
