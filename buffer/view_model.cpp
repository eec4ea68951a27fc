// The hex view's movement, typing, click and line text rules.
#include "buffer/view_model.h"

#include <cstdio>

#include "buffer/image_buffer.h"
#include "link/hex_text.h"

namespace {
bool CanScrollDown(const ViewState &v) {
    return v.ViewTop + 16 <= ViewTopLimit;
}
bool CanScrollUp(const ViewState &v) {
    return v.ViewTop >= 16;
}

Redraw Down(ViewState &v) {
    if (v.CaretRow < ViewRows - 1) {
        ++v.CaretRow;
        return Redraw::None;
    }
    if (!CanScrollDown(v))
        return Redraw::None;
    v.ViewTop += 16;
    return Redraw::ScrollLine;
}

Redraw Up(ViewState &v) {
    if (v.CaretRow > 0) {
        --v.CaretRow;
        return Redraw::None;
    }
    if (!CanScrollUp(v))
        return Redraw::None;
    v.ViewTop -= 16;
    return Redraw::Page;
}

// At the end of the last line the caret wraps onto the line scrolled in. Where no line can come in
// (a first line that does not start on a multiple of 16 near the end of the image), it stays put
// rather than jump back to the start of its line.
Redraw Right(ViewState &v) {
    if (v.CaretColumn < ViewColumns - 1) {
        ++v.CaretColumn;
        return Redraw::None;
    }
    if (CaretAddress(v) == ImageLastAddress)
        return Redraw::None;
    if (v.CaretRow < ViewRows - 1) {
        ++v.CaretRow;
        v.CaretColumn = 0;
        return Redraw::None;
    }
    if (!CanScrollDown(v))
        return Redraw::None;
    v.CaretColumn = 0;
    return Down(v);
}

// The mirror of Right: on the first byte of the first line the caret wraps onto the line scrolled
// in above, and stays put where none can come in (a first line below 16 that is not 0).
Redraw Left(ViewState &v) {
    if (v.CaretColumn > 0) {
        --v.CaretColumn;
        return Redraw::None;
    }
    if (CaretAddress(v) == 0)
        return Redraw::None;
    if (v.CaretRow > 0) {
        --v.CaretRow;
        v.CaretColumn = ViewColumns - 1;
        return Redraw::None;
    }
    if (!CanScrollUp(v))
        return Redraw::None;
    v.CaretColumn = ViewColumns - 1;
    return Up(v);
}
} // namespace

void ClampViewTop(ViewState &v) {
    if (v.ViewTop > ViewTopLimit)
        v.ViewTop = ViewTopLimit;
}

Redraw MoveByKey(ViewState &v, ViewKey key) {
    v.CaretNibble = 0;
    switch (key) {
    case ViewKey::Right:
        return Right(v);
    case ViewKey::Left:
        return Left(v);
    case ViewKey::Up:
        return Up(v);
    case ViewKey::Down:
        return Down(v);
    case ViewKey::PageUp:
        if (v.ViewTop > 255)
            v.ViewTop -= 256;
        else
            v.ViewTop = 0;
        return Redraw::Page;
    case ViewKey::PageDown:
        v.ViewTop = v.ViewTop + 256 < ViewTopLimit ? v.ViewTop + 256 : ViewTopLimit;
        return Redraw::Page;
    }
    return Redraw::None;
}

Redraw ScrollByLines(ViewState &v, int lines) {
    int64_t top = static_cast<int64_t>(v.ViewTop) + 16 * static_cast<int64_t>(lines);
    if (top < 0)
        top = 0;
    if (top > ViewTopLimit)
        top = ViewTopLimit;
    v.CaretNibble = 0;
    if (static_cast<uint32_t>(top) == v.ViewTop)
        return Redraw::None;
    v.ViewTop = static_cast<uint32_t>(top);
    return Redraw::Page;
}

TypedDigit TypeHexDigit(ViewState &v, uint8_t *image, char c) {
    TypedDigit typed;
    int digit = HexDigitValue(c);
    if (digit < 0)
        return typed;
    typed.edited = true;
    typed.address = CaretAddress(v);
    typed.row = v.CaretRow;
    typed.column = v.CaretColumn;
    typed.nibble = v.CaretNibble;
    uint8_t &byte = image[typed.address];
    if (v.CaretNibble == 0)
        byte = static_cast<uint8_t>((byte & 0x0F) | (digit << 4));
    else
        byte = static_cast<uint8_t>((byte & 0xF0) | digit);
    ImageChanged = 1;
    v.CaretNibble ^= 1;
    if (v.CaretNibble == 0)
        typed.after = MoveByKey(v, ViewKey::Right);
    return typed;
}

bool CellAtPoint(int x, int y, int cw, int ch, int &row, int &column) {
    if (cw <= 0 || ch <= 0)
        return false;
    if (x < HexColumn * cw || x > 57 * cw || y < ch || y >= 17 * ch)
        return false;
    column = (x - HexColumn * cw) / (3 * cw);
    row = (y - ch) / ch;
    return true;
}

void PlaceCaret(ViewState &v, int row, int column) {
    v.CaretRow = row;
    v.CaretColumn = column;
}

void ShowAddressAtTop(ViewState &v, uint32_t address) {
    uint32_t line = address & ~0xFu;
    // The last page cannot start any later; the caret then goes down to the address's line, so
    // that it still marks the byte.
    v.ViewTop = line < ViewTopLimit ? line : ViewTopLimit;
    v.CaretRow = static_cast<int>((line - v.ViewTop) / 16);
    v.CaretColumn = static_cast<int>(address & 0xF);
}

char AsciiCell(uint8_t byte) {
    return byte >= 0x20 && byte <= 0x7F ? static_cast<char>(byte) : '.';
}

std::string AddressLabel(uint32_t address) {
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(address));
    return text;
}

std::string HeaderLineText() {
    std::string line(LineLength, ' ');
    for (int k = 0; k < ViewColumns; ++k) {
        char text[4];
        std::snprintf(text, sizeof text, "%02X", k);
        line[HexColumn + 3 * k] = text[0];
        line[HexColumn + 3 * k + 1] = text[1];
    }
    return line;
}

std::string ByteLineText(const uint8_t *image, uint32_t lineAddress) {
    static const char digits[] = "0123456789ABCDEF";
    std::string line(LineLength, ' ');
    line.replace(AddressColumn, 8, AddressLabel(lineAddress));
    for (int k = 0; k < ViewColumns; ++k) {
        uint8_t byte = image[lineAddress + static_cast<uint32_t>(k)];
        line[HexColumn + 3 * k] = digits[byte >> 4];
        line[HexColumn + 3 * k + 1] = digits[byte & 0xF];
        line[AsciiColumn + k] = AsciiCell(byte);
    }
    return line;
}
