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
};

// Where a query's own data sits in the shared block, after room for the answer.
#define QV_HOOK_REQUEST_OFFSET (QV_HOOK_ANSWER_SIZE / 2)
