// "CommsPortOpt" kept by the communication manager through the file writer: written byte-exact,
// read back at the next start, and replaced by the port configuration when it is damaged.
#include "Host/OLIXSvc/comms/CommManager.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/core/tests/WriteCountingFiles.h"
#include "Platform/PathMapper.h"
#include "TestEndpoints.h"
#include "support/OptionFiles.h"
#include "support/WaitFor.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

using namespace olixtest;
using Bytes = std::vector<uint8_t>;

constexpr const char* kOptionsPath = "\\Windows\\OLIXData\\RxState\\CommsPortOpt";

class PortOptionsFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(plat::CreateFolder("\\Windows\\OLIXData\\RxState"));
        table[4].portType = ePortTypeGPSer2; // port 4 may then keep client settings
    }

    void Make(std::unique_ptr<CFileManager> fileManager = std::make_unique<CFileManager>())
    {
        comm.reset();
        files = std::move(fileManager);
        MadeEndpoints().clear();
        comm = std::make_unique<CCommManager>(files.get(), table, &MakeTestEndpoint);
    }
    // Lets the file writer finish what was queued.
    void Settle()
    {
        comm.reset();
        files.reset();
    }
    Bytes FileBytes() { return ReadDataFile(kOptionsPath); }
    // Writes `data` as the file's one binary record.
    void WriteRecord(const Bytes& data) { WriteDataFile(kOptionsPath, BinaryRecordBytes(data)); }

    TempDataRoot root;
    std::array<PortEntry, 8> table = DefaultPortTable();
    std::unique_ptr<CFileManager> files;
    std::unique_ptr<CCommManager> comm;
};

const Bytes kPort4Record = {0x04, 0, 0, 0, 0x07, 0, 0, 0, 0x03, 0x02, 0x00, 0x00, 0x02, 0, 0, 0, 0x04, 0, 0, 0};

TEST_F(PortOptionsFileTest, WrittenByteExactAndReadBackAtTheNextStart)
{
    Make();
    ASSERT_TRUE(comm->OpenPort(4)); // a protocol becomes the configured one on an open port
    ASSERT_TRUE(comm->SetPortSettings(4, {1, 7, 3, 2, 0, 0}));
    comm->SetInputProtocol(4, eProtocolZEMP);
    comm->SetOutputProtocol(4, eProtocolNMEA);
    ASSERT_TRUE(comm->SavePortOptions());
    Settle();
    Bytes expected{55, 0, 20, 0};
    expected.insert(expected.end(), kPort4Record.begin(), kPort4Record.end());
    expected.push_back(0x16); // 4 + 7 + 3 + 2 + 2 + 4
    expected.push_back(0x00);
    EXPECT_EQ(FileBytes(), expected);

    Make();
    EXPECT_EQ(SettingsOf(comm->Configured(4)), (CommPortSettings{1, 7, 3, 2, 0, 0}));
    EXPECT_EQ(comm->Configured(4).outputProtocol, static_cast<uint32_t>(eProtocolNMEA));
    EXPECT_EQ(comm->GetOutputProtocol(4), static_cast<uint32_t>(eProtocolNMEA)) << "host mode uses what was kept";
}

// A kill in the middle of a save must leave the old file or the new one: the save writes a new file
// beside the old and puts it in its place, so a second hard link to the old file keeps the old bytes.
TEST_F(PortOptionsFileTest, ASaveReplacesTheFileWhole)
{
    Make();
    ASSERT_TRUE(comm->OpenPort(4));
    ASSERT_TRUE(comm->SetPortSettings(4, {1, 7, 3, 2, 0, 0}));
    ASSERT_TRUE(comm->SavePortOptions());
    Settle();
    const Bytes before = FileBytes();
    ASSERT_FALSE(before.empty());
    LinkSecondName(kOptionsPath);

    Make();
    ASSERT_TRUE(comm->OpenPort(4));
    ASSERT_TRUE(comm->SetPortSettings(4, {1, 5, 3, 2, 0, 0}));
    ASSERT_TRUE(comm->SavePortOptions());
    Settle();
    EXPECT_NE(FileBytes(), before);
    EXPECT_EQ(FileBytes().size(), before.size());
    EXPECT_EQ(SecondNameBytes(kOptionsPath), before) << "the old file was written over in place";
}

// A save writes the file only when its contents change, also after a restart.
TEST_F(PortOptionsFileTest, ASaveOfUnchangedSettingsWritesNothing)
{
    for (const bool fileKept : {false, true}) {
        auto counting = std::make_unique<WriteCountingFiles>();
        WriteCountingFiles& writes = *counting;
        Make(std::move(counting));
        ASSERT_TRUE(comm->OpenPort(4));
        ASSERT_TRUE(comm->SetPortSettings(4, {1, 7, 3, 2, 0, 0}));
        comm->SetInputProtocol(4, eProtocolZEMP);
        comm->SetOutputProtocol(4, eProtocolNMEA);
        EXPECT_TRUE(comm->SavePortOptions());
        EXPECT_TRUE(comm->SavePortOptions());
        EXPECT_EQ(writes.writes, fileKept ? 0 : 1);
        Settle();
    }
    Make();
    EXPECT_EQ(SettingsOf(comm->Configured(4)), (CommPortSettings{1, 7, 3, 2, 0, 0}));
}

// A save while a port is borrowed by break or monitor mode (another client's 0xBC, say) and then a
// kill: the next start gives the port its normal settings, not 9600 and the borrowed protocol.
TEST_F(PortOptionsFileTest, ASaveWhileAPortIsInATemporaryModeKeepsItsNormalSettings)
{
    const CommPortSettings normal{1, 7, 3, 2, 0, 0};
    for (const uint32_t temporary : {eProtocolBreak, eProtocolMonitor}) {
        Make();
        ASSERT_TRUE(comm->OpenPort(4));
        ASSERT_TRUE(comm->SetPortSettings(4, normal));
        comm->SetInputProtocol(4, eProtocolZEMP);
        comm->SetOutputProtocol(4, eProtocolNMEA);
        // As break mode takes a port: its protocol first, then 9600 8N1.
        comm->SetInputProtocol(4, temporary);
        ASSERT_TRUE(comm->SetPortSettings(4, {1, kBaudIndex9600, 3, 0, 0, 0}));
        comm->SetOutputProtocol(4, temporary);
        ASSERT_TRUE(comm->SavePortOptions());
        Settle();

        Make();
        EXPECT_EQ(SettingsOf(comm->Configured(4)), normal) << temporary;
        EXPECT_EQ(comm->Configured(4).inputProtocol, static_cast<uint32_t>(eProtocolZEMP)) << temporary;
        EXPECT_EQ(comm->Configured(4).outputProtocol, static_cast<uint32_t>(eProtocolNMEA)) << temporary;
    }
}

TEST_F(PortOptionsFileTest, AMissingFileChangesNothing)
{
    Make();
    EXPECT_TRUE(comm->LoadPortOptions());
    EXPECT_EQ(SettingsOf(comm->Configured(4)), SettingsOf(table[4]));
}

TEST_F(PortOptionsFileTest, DamagedFilesAreRefusedAndRewrittenFromTheConfiguration)
{
    Bytes forPort0 = kPort4Record;
    forPort0[0] = 0;
    Bytes badBaud = kPort4Record;
    badBaud[4] = 200;
    Bytes forPort9 = kPort4Record;
    forPort9[0] = 9;
    Bytes monitorOut = kPort4Record;
    monitorOut[16] = 128;
    const Bytes damaged[] = {Bytes(45, 0), forPort0, badBaud, forPort9, monitorOut};
    for (const Bytes& data : damaged) {
        WriteRecord(data);
        Make(); // the start reads the damaged file
        EXPECT_EQ(SettingsOf(comm->Configured(4)), SettingsOf(table[4]));
        EXPECT_EQ(comm->Configured(4).outputProtocol, table[4].outputProtocol);
        Settle();
        const Bytes rewritten = FileBytes();
        ASSERT_EQ(rewritten.size(), 26u) << "one record for port 4 from the configuration";
        EXPECT_EQ(rewritten[4], 4);
        EXPECT_EQ(rewritten[8], 9) << "the configured baud index";
    }
}

} // namespace
