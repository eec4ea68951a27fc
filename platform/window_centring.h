// Where the progress window and the range dialog put themselves when they open.
#pragma once

struct WindowPosition {
    int x;
    int y;
};

// Centred on the screen, nudged 4 pixels right, with bits 1 and 2 of x cleared so that the
// window lands on the same columns as it always has.
WindowPosition CentredWindowPosition(int screenWidth, int screenHeight, int width, int height);
