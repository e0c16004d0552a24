// Module-frame record files: a saved packet is its wire frame, and reading gives the packet back.
#include "Host/OLIXSvc/comms/OLIXPacketPool.h"
#include "Host/OLIXSvc/comms/OLIXRecordFile.h"
#include "Host/OLIXSvc/core/FileManager.h"
#include "Host/OLIXSvc/module-protocol/ConfigPackets.h"
#include "Host/OLIXSvc/wire/ByteWriter.h"
#include "Host/OLIXSvc/wire/ModuleFrame.h"

#include "HeldFile.h"
#include "LogCapture.h"
#include "ReferenceDecoder.h"
#include "support/TempDataRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

Bytes ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file gives an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes)
{
    // Replaces any earlier file; the temporary stream closes, and so flushes, at the end of the
    // statement.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A DGPS configuration whose payload holds four 0x80 bytes, each doubled on the wire.
std::unique_ptr<CDGPSConfigPacket> DgpsConfig()
{
    auto packet = std::make_unique<CDGPSConfigPacket>();
    DGPSConfigRecord& r = packet->GetRecord();
    // The reason, both bytes of stationId and the source are the four 0x80 bytes that the frame
    // doubles.
    r.reason = 0x80;
    r.stationId = static_cast<int16_t>(0x8080);
    r.source = 0x80;
    r.sbasSatellites[0] = 1;
    r.byte51 = 7;
    return packet;
}

// The same payload written out by hand: reason, station, source, bytes 7 and 10, 39 SBAS bytes,
// bytes 50 and 51.
Bytes DgpsConfigPayload()
{
    // The ten bytes end with sbasSatellites[0] = 1. The resize adds 38 zero bytes for the rest of
    // the 39 SBAS bytes, giving 48, and the two pushes make 50.
    Bytes payload = {0x80, 0, 0, 0, 0x80, 0x80, 0x80, 0, 0, 1};
    payload.resize(payload.size() + 38);
    payload.push_back(0);
    payload.push_back(7);
    return payload;
}

std::unique_ptr<CFeatureConfigPacket> FeatureConfig()
{
    auto packet = std::make_unique<CFeatureConfigPacket>();
    packet->GetRecord().egpsSwitch = 1;
    return packet;
}

// One file manager with the module-packet pool, as the service wires them.
struct RecordFiles {
    // The pool is set before any file is made, because the manager makes no reading file without
    // one. packets is declared before manager, so it is destroyed after the manager that points at
    // it.
    RecordFiles() { manager->SetModulePacketPool(packets.get()); }

    COLIXRecordFile* Writer(const char* name)
    {
        // EXPECT rather than ASSERT, since a gtest helper that returns a value cannot use ASSERT.
        // Folder "\\" puts the file straight under the temp data root, where the tests look for
        // root.Path() / name.
        auto* file = static_cast<COLIXRecordFile*>(manager->CreateFile(eFileModuleFramesWrite));
        EXPECT_TRUE(file && file->Open("\\", name));
        return file;
    }
    COLIXRecordFile* Reader(const char* name)
    {
        auto* file = static_cast<COLIXRecordFile*>(manager->CreateFile(eFileModuleFramesRead));
        EXPECT_TRUE(file && file->Open("\\", name));
        return file;
    }
    // Lets the file writer finish every queued write and close; the manager is spent afterwards.
    void Flush() { manager->CloseAll(); }

    std::unique_ptr<COLIXPacketPool> packets = std::make_unique<COLIXPacketPool>();
    std::unique_ptr<CFileManager> manager = std::make_unique<CFileManager>();
};

// Saves the packets, in order, into folder\name.
void Save(const char* name, std::initializer_list<const COLIXPacketBase*> packets)
{
    // A RecordFiles of its own, flushed before returning, so the frames are on disk before the
    // test reads the file. A failed ASSERT returns only from Save.
    RecordFiles files;
    COLIXRecordFile* out = files.Writer(name);
    for (const COLIXPacketBase* packet : packets)
        ASSERT_TRUE(out->WriteRecord(*packet));
    files.Flush();
}

TEST(OLIXRecordFile, SavedPacketIsExactlyItsFrameAndReadsBackEqual)
{
    olixtest::TempDataRoot root;
    const auto saved = DgpsConfig();
    Save("Cfg", {saved.get()});

    const Bytes file = ReadBytes(root.Path() / "Cfg");
    const Bytes payload = DgpsConfigPayload();
    // The payload is 10 + 38 + 2 = 50 bytes, so the file must be 9 + 50 + 4 = 63 bytes.
    ASSERT_EQ(file.size(), 9 + payload.size() + 4) << "nine framing bytes and the payload with 0x80 doubled";
    const auto frame = reference::DecodeModuleFrame(file);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->id, 22u);
    EXPECT_EQ(frame->payload, payload);

    // A fresh RecordFiles for reading, since Flush leaves the first one's manager spent.
    RecordFiles files;
    COLIXRecordFile* in = files.Reader("Cfg");
    COLIXPacketBase* read = in->ReadRecord();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetId(), 22u);
    EXPECT_EQ(read->GetSubId(), 0u);
    OLIXRawPacket again;
    ASSERT_TRUE(read->Encode(again));
    // Re-encoding the packet read back gives the file byte for byte, doubled bytes included.
    EXPECT_EQ(Bytes(again.data, again.data + again.length), file);
    const DGPSConfigRecord& r = static_cast<CDGPSConfigPacket*>(read)->GetRecord();
    EXPECT_EQ(r.stationId, static_cast<int16_t>(0x8080));
    EXPECT_EQ(r.byte51, 7);
    read->Release();
    EXPECT_EQ(in->ReadRecord(), nullptr) << "the end of the file";
}

TEST(OLIXRecordFile, FramesAreReadInTheirOrder)
{
    olixtest::TempDataRoot root;
    const auto first = DgpsConfig();
    const auto second = FeatureConfig();
    Save("Two", {first.get(), second.get()});

    RecordFiles files;
    COLIXRecordFile* in = files.Reader("Two");
    // DgpsConfig was saved first and FeatureConfig second, so their ids come back in that order.
    for (uint32_t id : {22u, 23u}) {
        COLIXPacketBase* read = in->ReadRecord();
        ASSERT_NE(read, nullptr) << id;
        EXPECT_EQ(read->GetId(), id);
        read->Release();
    }
    EXPECT_EQ(in->ReadRecord(), nullptr);
}

// Bytes that are not a whole valid frame give no packet.
TEST(OLIXRecordFile, DamagedFilesGiveNoPacket)
{
    olixtest::TempDataRoot root;
    const Bytes feature = {0x80, 0x17, 0x00, 0x0C, 0x00, 0, 0, 0, 0, 1, 0, 0x48, 0x00, 0x80, 0x01};
    // With this frame proven good, each case below fails only through its length or its one
    // changed byte.
    ASSERT_TRUE(reference::DecodeModuleFrame(feature)) << "the good frame the cases spoil";
    struct Case {
        const char* name;
        Bytes bytes;
        const char* logged;
    };
    // Copies the good frame with the one byte at `at` replaced.
    auto spoilt = [&](size_t at, uint8_t value) {
        Bytes bytes = feature;
        bytes[at] = value;
        return bytes;
    };
    const Case cases[] = {
        {"three bytes", Bytes(feature.begin(), feature.begin() + 3), nullptr},
        {"empty payload", {0x80, 0x24, 0x00, 0x00, 0x00, 0x48, 0x00, 0x80, 0x01}, nullptr},
        {"bad checksum", spoilt(11, 0x4A), "OLIXPacketParser::ParseData() - Fail Checksum"},
        {"bad start byte", spoilt(0, 0x10), nullptr},
        {"id 0", spoilt(1, 0x00), nullptr},
        {"missing end", spoilt(14, 0x03), nullptr},
    };
    // Each case overwrites the same file and gets its own capture and RecordFiles, so no log line
    // or open file carries into the next case.
    for (const Case& c : cases) {
        LogCapture capture;
        WriteBytes(root.Path() / "bad", c.bytes);
        RecordFiles files;
        COLIXRecordFile* in = files.Reader("bad");
        EXPECT_EQ(in->ReadRecord(), nullptr) << c.name;
        // Only the checksum case names a line; the other cases check just that no packet comes
        // back.
        if (c.logged) {
            EXPECT_EQ(capture.CountContaining(c.logged), 1u) << c.name;
        }
    }
}

// The frame buffer holds 4096 bytes: 5 header bytes, L, and 4 more.
TEST(OLIXFrameRecord, HeaderAcceptsLengthsUpTo4087)
{
    struct Case {
        uint32_t length;
        bool accepted;
    };
    // 4087 is the largest length that fits, since 5 + 4087 + 4 = 4096; 4088 would need 4097 bytes.
    // A length of 0 is refused too.
    for (const Case c : {Case{1, true}, Case{4087, true}, Case{4088, false}, Case{4095, false}, Case{0, false}}) {
        // The length goes into the last two header bytes through LowHalf and HighHalf.
        const uint8_t header[5] = {0x80, 0x11, 0x00, moduleframe::LowHalf(c.length), moduleframe::HighHalf(c.length)};
        COLIXFrameRecord record;
        EXPECT_EQ(record.ParseHeader(header, 5), c.accepted) << c.length;
        if (c.accepted) {
            // The body is the payload plus four bytes, so a length of 1 gives a body of 5.
            EXPECT_EQ(record.GetBodySize(), c.length + 4) << c.length;
        }
    }
}

TEST(OLIXFrameRecord, LongestFrameParsesWhole)
{
    CByteWriter writer(true, moduleframe::kDle);
    writer.BeginOLIXPacket(0x11, 2);
    // i % 0x7F stays within 0 to 0x7E, so no 0x80 byte is doubled and the frame is exactly 5 +
    // 4087 + 4 = 4096 bytes.
    for (int i = 0; i < 4087; ++i)
        writer.PutU8(static_cast<uint8_t>(i % 0x7F));
    ASSERT_TRUE(writer.EndOLIXPacket());
    const uint8_t* bytes = writer.Data();
    auto record = std::make_unique<COLIXFrameRecord>();
    ASSERT_TRUE(record->ParseHeader(bytes, 5));
    ASSERT_EQ(writer.Length(), 5 + record->GetBodySize());
    ASSERT_TRUE(record->ParseBody(bytes + 5, record->GetBodySize()));
    EXPECT_EQ(record->Frame().id, 0x11u);
    EXPECT_EQ(record->Frame().subId, 2u);
    EXPECT_EQ(record->Frame().length, 4087u);
    // The last payload byte is 4086 % 127 = 22.
    EXPECT_EQ(record->Frame().data[4086], 4086 % 0x7F);
    EXPECT_FALSE(record->ParseBody(bytes + 5, record->GetBodySize() - 1)) << "a body of the wrong size";
}

TEST(OLIXRecordFile, The36thWaitingFrameFindsNoRecord)
{
    olixtest::TempDataRoot root;
    LogCapture capture;
    logtest::HeldFile held(root.Path(), "held.olx");
    const auto packet = FeatureConfig();
    RecordFiles files;
    COLIXRecordFile* out = files.Writer("held.olx");
    ASSERT_TRUE(out->WriteRecord(*packet)); // the writer takes it and blocks in the open
    // Once the writer thread is stuck opening the held file, the records taken next queue up
    // instead of being written.
    ASSERT_TRUE(logtest::WaitFor(logtest::AThreadWaitsInOpen));
    // The write before the loop plus these 34 make 35 records taken. The 36th finds none, is
    // refused and logs one line.
    for (int i = 1; i < 35; ++i)
        ASSERT_TRUE(out->WriteRecord(*packet)) << i;
    EXPECT_FALSE(out->WriteRecord(*packet));
    EXPECT_EQ(capture.Count("Error retrieving OLIX record packet!"), 1u);

    held.Release();
    files.Flush();
    // After release, all 35 queued records are written, each a 15-byte FeatureConfig frame: 525
    // bytes.
    EXPECT_EQ(held.Text().size(), 35 * 15u) << "every taken record written once";
}

TEST(OLIXRecordFile, RefusedWritesGiveTheirRecordBack)
{
    olixtest::TempDataRoot root;
    LogCapture capture;
    RecordFiles files;
    auto* out = static_cast<COLIXRecordFile*>(files.manager->CreateFile(eFileModuleFramesWrite));
    const auto packet = FeatureConfig();
    const COLIXPacketBase unencodable;
    // 80 refused writes, more than the 35 records the writer can take. If a refused write kept its
    // record, the good write after Open would find none and log the error line.
    for (int i = 0; i < 40; ++i) {
        EXPECT_FALSE(out->WriteRecord(*packet)) << "not open";
        EXPECT_FALSE(out->WriteRecord(unencodable));
    }
    ASSERT_TRUE(out->Open("\\", "late"));
    // Even once open, the unencodable packet is refused; the good one is written as one 15-byte
    // frame.
    EXPECT_FALSE(out->WriteRecord(unencodable));
    EXPECT_TRUE(out->WriteRecord(*packet));
    files.Flush();
    EXPECT_EQ(capture.Count("Error retrieving OLIX record packet!"), 0u);
    EXPECT_EQ(ReadBytes(root.Path() / "late").size(), 15u);
}

TEST(OLIXRecordFile, FileManagerMakesBothKinds)
{
    olixtest::TempDataRoot root;
    auto manager = std::make_unique<CFileManager>();
    // A reading file needs a pool to replay into, so without one the manager makes none.
    EXPECT_EQ(manager->CreateFile(eFileModuleFramesRead), nullptr) << "no module-packet pool to replay into";

    auto packets = std::make_unique<COLIXPacketPool>();
    manager->SetModulePacketPool(packets.get());
    struct Case {
        uint32_t kind;
        const char* mode;
    };
    for (const Case c : {Case{eFileModuleFramesRead, "rb"}, Case{eFileModuleFramesWrite, "wb"}}) {
        CLogFile* file = manager->CreateFile(c.kind);
        ASSERT_NE(dynamic_cast<COLIXRecordFile*>(file), nullptr) << c.kind;
        EXPECT_EQ(file->Kind(), c.kind);
        EXPECT_STREQ(file->Mode(), c.mode);
        // A null name makes the file take the default name checked next.
        ASSERT_TRUE(file->Open("\\", nullptr));
        EXPECT_STREQ(file->FileName(), "OLIX_0_0.olx");
        manager->ReleaseFile(file);
    }
}

} // namespace
