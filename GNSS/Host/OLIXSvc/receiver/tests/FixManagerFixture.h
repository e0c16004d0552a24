#pragma once
// A running fix manager on the manual clock, with the time base at a known time of week, a
// consumer that records what is published, and fixes made to measure.
#include "Host/OLIXSvc/core/TimeBase.h"
#include "Host/OLIXSvc/core/tests/LogCapture.h"
#include "support/WaitFor.h"
#include "Host/OLIXSvc/receiver/PositionFixManager.h"
#include "Platform/ManualClock.h"
#include "support/TempDataRoot.h"

#include "FixConsumer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

class FixManagerTest : public ::testing::Test {
protected:
    static constexpr uint32_t kWeek = 2400;
    static constexpr double kStart = 1000.0; // the time base's time of week when a case begins
    static constexpr double kEarthRadius = 6378137.0;

    void SetUp() override
    {
        CTimeBase::DeleteInstance();
        CTimeBase* timeBase = CTimeBase::GetInstance();
        timeBase->SetWeekTime(kStart, kWeek, timeBase->GetElapsedSeconds());
        ThreadGoFlag = 1;
        NewManager();
    }
    void TearDown() override
    {
        m_manager.reset();
        ThreadGoFlag = 0;
        CTimeBase::DeleteInstance();
    }
    void NewManager()
    {
        m_manager.reset();
        m_manager = std::make_unique<CPositionFixManager>(m_consumer, 1);
    }
    void SetMode(uint32_t mode, uint8_t correctionFlag = 0)
    {
        CorrectionInfo info;
        info.mode = mode;
        info.correctionFlag = correctionFlag;
        info.mask = CorrectionInfo::kMode | CorrectionInfo::kCorrectionFlag;
        ASSERT_TRUE(m_manager->SetCorrectionInfo(info));
    }

    // A valid fix near latitude 0, longitude 0, where east is Y, north is Z and up is X, so the
    // covariance is given straight by the sigmas; `horizontalError` is the error figure
    // sqrt(sigma east^2 + sigma north^2) x 1.04, shared equally by east and north.
    static PositionFix MakeFix(uint32_t source, double timeOfWeek, double horizontalError, double sigmaUp,
        double northMetres = 0.0)
    {
        PositionFix fix;
        fix.source = source;
        fix.valid = 1;
        fix.timeOfWeek = timeOfWeek;
        fix.gpsWeek = kWeek;
        fix.latitude = northMetres / kEarthRadius;
        const double sigma = horizontalError / 1.04 / std::sqrt(2.0);
        fix.positionCovariance[0] = static_cast<float>(sigmaUp * sigmaUp);
        fix.positionCovariance[3] = static_cast<float>(sigma * sigma);
        fix.positionCovariance[5] = static_cast<float>(sigma * sigma);
        if (source == eFixSourceOvara) {
            fix.fixType = eFixOvaraFloat;
            fix.quality = 1;
        } else {
            fix.quality = 0;
        }
        return fix;
    }
    static PositionFix PreciseOvara(double timeOfWeek, double horizontalError, double sigmaUp, double northMetres = 0.0)
    {
        PositionFix fix = MakeFix(eFixSourceOvara, timeOfWeek, horizontalError, sigmaUp, northMetres);
        fix.fixType = eFixOvaraFixed;
        fix.quality = PositionFix::kPreciseQuality;
        fix.precise = 1;
        return fix;
    }

    static PositionFix Invalid(PositionFix fix)
    {
        fix.valid = 0;
        return fix;
    }

    void Put(const PositionFix& fix) { ASSERT_TRUE(m_manager->PutFix(fix)); }
    // The n-th published fix (from 1), once it has arrived.
    FixConsumer::Published WaitForPublished(size_t n)
    {
        EXPECT_TRUE(olixtest::WaitFor([&] { return m_consumer.Count() >= n; })) << "fix " << n << " not published";
        const auto published = m_consumer.PublishedFixes();
        return published.size() >= n ? published[n - 1] : FixConsumer::Published{};
    }
    // Returns once the manager has made a whole pass at the current clock: two wake-up-like fixes
    // (source 0) go through the queue, and the first one's pass is over when the second is taken.
    void Settle()
    {
        const std::string taken = "PosMgrFix GetFix -1.0 0 0";
        const size_t before = m_log.CountContaining(taken);
        PositionFix probe;
        probe.timeOfWeek = -1.0;
        Put(probe);
        Put(probe);
        ASSERT_TRUE(olixtest::WaitFor([&] { return m_log.CountContaining(taken) >= before + 2; }));
    }

    olixtest::TempDataRoot m_root;
    plat::ManualClock m_clock;
    LogCapture m_log;
    FixConsumer m_consumer;
    std::unique_ptr<CPositionFixManager> m_manager;
};
