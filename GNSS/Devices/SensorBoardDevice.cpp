#include "Devices/SensorBoardDevice.h"

#include "Devices/VirtualSensorBoard.h"
#include "Devices/VirtualSerialLine.h"
#include "Platform/Device.h"

namespace devices {

namespace {

// What the opener holds: the port end of a line with a running board on its far end.
class OpenedSensorBoard : public plat::Device {
public:
    OpenedSensorBoard()
        : m_line(VirtualSerialLine::Create()), m_port(m_line->OpenPortEnd()),
          m_board(std::make_unique<VirtualSensorBoard>(m_line->FarEnd(), SensorMotionScenario{}))
    {
        m_board->Start();
    }
    ~OpenedSensorBoard() override { m_board.reset(); } // stops it before its line goes

    bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                   uint32_t* returned) override
    {
        return m_port->IoControl(code, in, inSize, out, outSize, returned);
    }
    int32_t Read(void* buffer, uint32_t size) override { return m_port->Read(buffer, size); }
    int32_t Write(const void* data, uint32_t size) override { return m_port->Write(data, size); }

private:
    std::shared_ptr<VirtualSerialLine> m_line;
    std::unique_ptr<plat::Device> m_port;
    std::unique_ptr<VirtualSensorBoard> m_board;
};

} // namespace

void SensorBoardDevice::Register(const std::string& deviceName)
{
    plat::RegisterVirtualDevice(deviceName, [](const std::string&) { return std::make_unique<OpenedSensorBoard>(); });
}

} // namespace devices
