// One reset a subsystem: each puts that subsystem's process-wide state back as it is when the
// program starts, so that a test fixture begins from start-up and sets only what its cases need.
#pragma once
#include <algorithm>
#include <cstring>

#include "buffer/edit_commands.h"
#include "buffer/edit_history.h"
#include "buffer/image_buffer.h"
#include "buffer/view_model.h"
#include "devices/device_selection.h"
#include "devices/selection_dialog.h"
#include "files/file_state.h"
#include "files/transfer_state.h"
#include "link/connection.h"
#include "link/line_exchange.h"
#include "link/link_state.h"
#include "link/link_wire.h"
#include "link/port_setup.h"
#include "operations/banks/bank_sums.h"
#include "operations/banks/buffer_download.h"
#include "operations/frame/transfer_wait.h"
#include "operations/checks/safer_write.h"
#include "operations/frame/operation.h"
#include "operations/frame/sums_otherwise.h"
#include "operations/frame/worker.h"
#include "platform/settings_store.h"
#include "platform/ui.h"

// No settings store but the one in memory, and no settings file read.
inline void ResetSettings() {
    SetSettings(nullptr);
    SettingsFilePresent = 0;
}

// The programmer as known before start-up has run: model, firmware, port name and speed.
inline void ResetLinkState() {
    Link = {};
}

// No port, no programmer known, the program's own wait limits, port opener and chooser.
inline void ResetLink() {
    Wire = {};
    ResetLinkState();
}

// No image attached (a fixture attaches its own), counted as changed, nothing deferred.
inline void ResetBuffer() {
    Buffer = {};
}

// No file format, offsets or stored extent; no current file.
inline void ResetFiles() {
    Files = {};
}

// No device selected, no range, the selection and range dialogs' memory as at start-up.
inline void ResetDevices() {
    DeviceState = {};
}

// No operation run or running, the safer write's checks off, the program's transfer limits.
inline void ResetOperations() {
    OperationState = {};
    SaferWrite = {};
    BankDownloads = {};
}

// Every subsystem as at start-up, and the null user interface.
inline void ResetProcessState() {
    ResetLink();
    ResetSettings();
    ResetBuffer();
    ResetFiles();
    ResetDevices();
    ResetOperations();
    SetUi(nullptr);
}
