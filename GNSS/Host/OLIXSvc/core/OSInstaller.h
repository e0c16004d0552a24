#pragma once
// The operating-system file-set installer: a PC transfers a set of files and their ".checksum" files
// into a folder (normally the transfer folder), and this copies the set into the persistent store.
//
// The folder's "files.lst" names the set: names separated by control bytes, relative to the folder.
// Every listed file and the list itself must match the SHA-1 digest of its ".checksum" file; names
// ending in ".checksum" are never installed, names ending in ".bootloader" go to the store's image.
// The set is checked whole before the store is touched; a name that would leave the folder, or that
// is listed twice, refuses the set. The other files are staged in the store's folder "TMP", read
// back and compared, and only then take the place of its folder "NEW" by rename: a failure at any
// point leaves the "NEW" of the previous installation as it was. The set in place is first made
// whole again (RecoverInterruptedInstall), before anything is checked.
bool InstallOSUpdate(const char* fileSetPath);

// The commit moves "NEW" aside as "OLD" before "TMP" takes its place: a process killed between the
// two renames leaves "OLD" and no "NEW", which this puts back (with one log line). The service does
// it at start, and every installation before its first check.
void RecoverInterruptedInstall();
