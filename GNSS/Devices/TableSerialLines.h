#pragma once
// The serial lines that the device table names ("COM6: line pc/COM6", Platform/DeviceTable.h): the
// port end is what the service opens under the device's name, the outside end a pseudo-terminal
// linked at the table's path beneath the data root, so that a terminal program or a PC tool sits
// on the far side of the cable and "olix-event break COM6" puts a line break on it (the named event
// VirtualSerialLine::BreakEventName of the link). A line, with its link, lives as long as the
// process: a program holding the outside end keeps its descriptor while the service closes and opens
// the port end again (a receiver restart), as the far end of a serial cable would.
namespace devices {

struct TableSerialLines {
    // Makes the platform build table lines as such lines.
    static void Register();
};

} // namespace devices
