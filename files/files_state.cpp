// The files' process-wide state, at its values before start-up has run.
#include "files/files_state.h"

FilesState Files;
