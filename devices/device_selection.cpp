// The one device selection and operation range of the process, with the dialogs' memory.
#include "devices/device_selection.h"

DevicesState DeviceState;
