// What the driver and its hook library agree on: the query message and the shared answer block.
#pragma once

// Registered message the driver sends to a window of quorvel.exe; wParam is the query.
#define QV_HOOK_MESSAGE L"QvDriverHookQuery"
// Named shared memory in which the hook writes its answer as UTF-8 text.
#define QV_HOOK_MAPPING L"Local\\QvDriverHookAnswer"
#define QV_HOOK_ANSWER_SIZE 65536

enum HookQuery {
    // The window's menu bar, item by item: "depth<TAB>id<TAB>flags<TAB>text" lines.
    HookQueryMenu = 1,
    // The icon of a message box: "warning", "information", "question", "error" or "none".
    HookQueryMessageBoxIcon = 2,
    // The tooltip text the window gives for toolbar command lParam, asked in ANSI or wide form
    // as the tooltip control would ask (Wine does not carry WM_NOTIFY between processes).
    HookQueryTooltipAnsi = 3,
    HookQueryTooltipWide = 4,
    // Drops files on the window as the shell does: the hook builds the HDROP (DROPFILES in
    // global memory of the program's own process, wide names) and posts WM_DROPFILES. The
    // driver puts the names, UTF-8, one a line, at HookRequestOffset of the shared block.
    HookQueryDropFiles = 5,
    // The font a window draws its text in (lParam 0: the one it was given, WM_GETFONT; lParam 1:
    // the menu font of the system's metrics) and how the characters the driver puts at
    // HookRequestOffset (UTF-8) come out in it: "face<TAB>name", "height<TAB>pixels",
    // "japanese<TAB>1" when the face itself (not a font linked to it) is a Japanese one,
    // "text<TAB>width<TAB>height" of the window's own text in one line (mnemonics as drawn),
    // "backslash<TAB>1" when a backslash shows otherwise than a yen sign (else 0), and
    // one "glyph<TAB>character<TAB>drawn<TAB>picture" line a character, where drawn is 1 when it
    // shows otherwise than a character no font has (and not blank), and picture a hash of its
    // pixels to compare two characters by.
    HookQueryFont = 6,
};

// Where a query's own data sits in the shared block, after room for the answer.
#define QV_HOOK_REQUEST_OFFSET (QV_HOOK_ANSWER_SIZE / 2)
