#pragma once
// ZEMP reports built without a handler: a pool of their own, in the framing the test sets (the
// newer one until it sets another, as the configuration's default).
#include "Host/OLIXSvc/output/ZEMPPacketPool.h"
#include "Host/OLIXSvc/output/ZEMPReports.h"

class ZEMPReportsAlone {
public:
    void SetNewerFraming(bool newer) { m_newer = newer; }
    CZEMPPacketPool& Pool() { return m_pool; }
    CZEMPReports* operator->() { return &m_reports; }

private:
    CZEMPPacketPool m_pool;
    bool m_newer = true;
    CZEMPReports m_reports{m_pool, m_newer};
};
