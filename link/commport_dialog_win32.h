// The COMMPORT dialog as the program's port chooser.
#pragma once

// Makes the COMMPORT dialog the port chooser of link/connection.h; wWinMain calls it first.
void InstallCommPortDialog();
