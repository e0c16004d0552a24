// Throughput of the frame readers and writers over streams of valid frames.
#include "Host/OLIXSvc/wire/ByteWriter.h"
#include "Host/OLIXSvc/wire/OLIXPacketParser.h"
#include "Host/OLIXSvc/wire/ZEMPPacketParser.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Payloads of 20 to 400 bytes in which about one byte in 16 is a frame byte that gets doubled.
std::vector<Bytes> Payloads()
{
    // The fixed seed gives every run and every benchmark the same 256 payloads, so the parser and
    // writer benchmarks frame identical data.
    std::mt19937 random(3);
    std::vector<Bytes> payloads(256);
    for (Bytes& payload : payloads) {
        // `random() % 380` yields 0 to 379, so each payload holds 20 to 399 bytes.
        payload.resize(20 + random() % 380);
        // Each byte draws once for the one-in-16 test and, when that test fails, a second time for
        // a value below 0x70.
        for (auto& b : payload)
            b = random() % 16 == 0 ? 0x80 : static_cast<uint8_t>(random() % 0x70);
    }
    return payloads;
}

Bytes ModuleStream()
{
    Bytes stream;
    auto writer = std::make_unique<CByteWriter>(true, 0x80);
    for (const Bytes& payload : Payloads()) {
        writer->BeginOLIXPacket(3, 1);
        writer->PutBytes(payload.data(), static_cast<uint32_t>(payload.size()));
        // Only frames for which the end call returns true join the stream, so it may hold fewer
        // than 256 frames.
        if (writer->EndOLIXPacket())
            stream.insert(stream.end(), writer->Data(), writer->Data() + writer->Length());
    }
    return stream;
}

Bytes NewerZempStream()
{
    Bytes stream;
    auto writer = std::make_unique<CByteWriter>(false, 0x10);
    for (const Bytes& payload : Payloads()) {
        writer->BeginPacket(true, 0x4501);
        writer->PutBytes(payload.data(), static_cast<uint32_t>(payload.size()));
        if (writer->EndPacket())
            stream.insert(stream.end(), writer->Data(), writer->Data() + writer->Length());
    }
    return stream;
}

// Feeds the stream in 512-byte chunks, as a port thread reads them.
void ParseStream(benchmark::State& state, PacketParser& parser, const Bytes& stream)
{
    // Counts frames over every iteration; the parser is the same object throughout, so whatever it
    // keeps between calls carries from one pass to the next.
    size_t frames = 0;
    for (auto _ : state) {
        for (size_t offset = 0; offset < stream.size(); offset += 512) {
            // The last chunk is what remains: a 1300-byte stream is fed as 512, 512 and 276 bytes,
            // and a frame may straddle two chunks.
            const auto chunk = static_cast<uint32_t>(std::min<size_t>(512, stream.size() - offset));
            uint32_t consumed = 0;
            // ParseData advances `consumed` through the pointer; a true return is counted as one
            // finished frame.
            while (consumed < chunk)
                if (parser.ParseData(stream.data() + offset + consumed, chunk - consumed, &consumed))
                    ++frames;
        }
    }
    // Keeps the frame count observable so the parsing work is not optimised away.
    benchmark::DoNotOptimize(frames);
    // The reported rate is raw stream bytes per second, independent of how many frames were
    // completed.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

void ModuleFrameParser(benchmark::State& state)
{
    auto parser = std::make_unique<OLIXPacketParser>();
    ParseStream(state, *parser, ModuleStream());
}
BENCHMARK(ModuleFrameParser);

void ZEMPFrameParser(benchmark::State& state)
{
    auto parser = std::make_unique<ZEMPPacketParser>(true);
    ParseStream(state, *parser, NewerZempStream());
}
BENCHMARK(ZEMPFrameParser);

void ZEMPFrameWriter(benchmark::State& state)
{
    const std::vector<Bytes> payloads = Payloads();
    auto writer = std::make_unique<CByteWriter>(false, 0x10);
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const Bytes& payload : payloads) {
            // `Arg(0)` and `Arg(1)` select the first BeginPacket argument through `range(0)`, so
            // both settings are measured.
            writer->BeginPacket(state.range(0) != 0, 0x4501);
            writer->PutBytes(payload.data(), static_cast<uint32_t>(payload.size()));
            benchmark::DoNotOptimize(writer->EndPacket());
            // The writer's output length after the frame ends, so the rate covers the framed bytes
            // rather than the payload bytes.
            bytes += writer->Length();
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(ZEMPFrameWriter)->Arg(0)->Arg(1);

void ModuleFrameWriter(benchmark::State& state)
{
    const std::vector<Bytes> payloads = Payloads();
    auto writer = std::make_unique<CByteWriter>(true, 0x80);
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const Bytes& payload : payloads) {
            writer->BeginOLIXPacket(3, 1);
            writer->PutBytes(payload.data(), static_cast<uint32_t>(payload.size()));
            benchmark::DoNotOptimize(writer->EndOLIXPacket());
            bytes += writer->Length();
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(ModuleFrameWriter);

} // namespace
