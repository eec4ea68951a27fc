// The hex view's position and caret, and the rules that move them: the keys with their edges,
// typing a byte nibble by nibble, the click that picks a cell, and the text of the view's lines.
#pragma once
#include <cstdint>
#include <string>

#include "buffer/buffer_state.h"

// 16 lines of 16 bytes; the first line never starts above this address.
inline constexpr int ViewRows = 16;
inline constexpr int ViewColumns = 16;
inline constexpr uint32_t ViewTopLimit = 0x7FFF00;

// Picture layout in character cells: the column header on line 0, byte lines from line 1, the
// address label in columns 1 to 8, byte k's digits at 10 + 3k and 11 + 3k, its character at 58 + k.
inline constexpr int AddressColumn = 1;
inline constexpr int HexColumn = 10;
inline constexpr int AsciiColumn = 58;
// Characters in one line of the picture, and the window's width and height in cells.
inline constexpr int LineLength = AsciiColumn + ViewColumns;
inline constexpr int ViewWidthCells = 75;
inline constexpr int ViewHeightCells = 18;

// The state of the open view, shared with the edit commands.
inline ViewState &BufferViewState = Buffer.BufferViewState;

inline uint32_t CaretAddress(const ViewState &v) {
    return v.ViewTop + 16u * static_cast<uint32_t>(v.CaretRow) +
           static_cast<uint32_t>(v.CaretColumn);
}

// What a move asks of the picture besides placing the caret again.
enum class Redraw {
    None,       // only the caret moved
    Page,       // the first line changed: DrawPage
    ScrollLine, // one line down from the last row: scroll the bitmap and draw the new line 16
};

enum class ViewKey { Right, Left, Up, Down, PageUp, PageDown };

// Keeps ViewTop within 0 to ViewTopLimit, as DrawPage does before it draws.
void ClampViewTop(ViewState &v);
// Applies one cursor key (each sets CaretNibble to 0 first).
Redraw MoveByKey(ViewState &v, ViewKey key);
// The mouse wheel: the page moves by `lines` byte lines (down when positive) within 0 to
// ViewTopLimit, the caret staying on its cell as with Page Up and Page Down. Page when the first
// line moved, None at either end.
Redraw ScrollByLines(ViewState &v, int lines);

struct TypedDigit {
    bool edited = false;
    // Where the digit went: the byte's address and its place in the picture before the caret
    // moved on, and the nibble it replaced.
    uint32_t address = 0;
    int row = 0;
    int column = 0;
    int nibble = 0;
    // The move after the low four bits were typed.
    Redraw after = Redraw::None;
};
// A hexadecimal digit replaces one half of the caret byte of `image` and sets ImageChanged; after
// the low half the caret advances as with Right. Any other character changes nothing.
TypedDigit TypeHexDigit(ViewState &v, uint8_t *image, char c);

// The cell under client point (x, y) for cells cw by ch pixels: true with row and column when the
// point lies on the byte area (the gaps between columns belong to the byte on their left).
bool CellAtPoint(int x, int y, int cw, int ch, int &row, int &column);
// Places the caret on a cell; CaretNibble stays as it was.
void PlaceCaret(ViewState &v, int row, int column);
// Puts `address` on the first line with the caret on it: ViewTop is the address with its low four
// bits cleared, the caret on row 0 in the column of those bits. Within the last page, where the
// first line cannot follow, the caret goes down to the address's row.
void ShowAddressAtTop(ViewState &v, uint32_t address);

// The character shown for a byte in the ASCII column: itself from 0x20 to 0x7F, else '.'.
char AsciiCell(uint8_t byte);
// "%08X" of a line's first address.
std::string AddressLabel(uint32_t address);
// Line 0: "00 " to "0F " from column 10, blanks elsewhere; LineLength characters.
std::string HeaderLineText();
// The picture line of the 16 bytes from `lineAddress`: blank, label, blank, the byte cells and the
// ASCII column; LineLength characters. Callers keep lineAddress + 15 inside the image.
std::string ByteLineText(const uint8_t *image, uint32_t lineAddress);
