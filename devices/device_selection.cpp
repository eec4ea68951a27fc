// The one device selection and operation range of the process.
#include "devices/device_selection.h"

DeviceSelectionState DeviceSelection;
OperationRangeState OperationRange;
