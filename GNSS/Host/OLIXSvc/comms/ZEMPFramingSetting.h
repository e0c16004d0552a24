#pragma once
// Which ZEMP framing the client ports speak: the newer one (the default) or the classic one. The
// request decoder and the port parsers read it when they start on a frame or a port.
//
// Interim: the value lives here until the configuration file's "COMM_ZEMP_EXTENDED" setting is
// available to this library; then ZEMPExtendedFraming reads that setting and the setter goes.
bool ZEMPExtendedFraming();
void SetZEMPExtendedFraming(bool newer);
