/*
 * Turns the module's 24-byte boot report into a ModuleBootReport by walking a cursor over the
 * bytes, reading each field little-endian at the width of its member and moving on by that width.
 */
#include "Host/OLIXSvc/boot/ModuleBootReport.h"

#include "Platform/LittleEndian.h"

namespace {

// Takes the fields in order, each as wide as the field it fills.
class FieldCursor {
public:
    explicit FieldCursor(const uint8_t* at) : m_at(at) {}

    template <class T>
    void operator()(T& field)
    {
        field = plat::LoadLe<T>(m_at);
        m_at += sizeof(T);
    }
    void operator()(ModuleBootReport::Image& image)
    {
        (*this)(image.status);
        (*this)(image.identifier);
        (*this)(image.version);
    }

private:
    const uint8_t* m_at;
};

} // namespace

ModuleBootReport ModuleBootReport::Decode(std::span<const uint8_t, kSize> bytes)
{
    ModuleBootReport report;
    FieldCursor take(bytes.data());
    // The cursor only moves forward, so the order of these calls sets each field's offset.
    take(report.application);
    take(report.date1);
    take(report.date2);
    take(report.date3);
    take(report.value);
    take(report.bootLoader);
    return report;
}
