/*
 * Storage is allocated once, in the constructor. Assignment and SetSize never reallocate, so every
 * operation works on the first m_size elements of a fixed buffer, and callers keep sizes within
 * the capacity.
 */
#include "Sensor/Fusion/Vector.h"

#include <algorithm>

namespace motionfit {

// Out-of-range sizes fall back to the capacity: Vector(4, 9) and Vector(4, -1) both get size 4.
Vector::Vector(int capacity, int size)
    : m_capacity(static_cast<std::int16_t>(capacity)),
      m_size(static_cast<std::int16_t>(size < 0 || size > capacity ? capacity : size)),
      m_data(new double[static_cast<std::size_t>(capacity)]) {
    Zero();
}

Vector& Vector::operator=(const Vector& other) {
    if (this != &other) {
        // Copies are clamped to this capacity. A size-9 source assigned to a capacity-4 vector
        // copies 4 elements, and the size becomes 4.
        m_size = std::min(m_capacity, other.m_size);
        std::copy_n(other.m_data.get(), m_size, m_data.get());
    }
    return *this;
}

void Vector::SetSize(int n) {
    m_size = static_cast<std::int16_t>(n);
    Zero();
}

void Vector::Zero() { std::fill_n(m_data.get(), m_size, 0.0); }

void Vector::CopyFrom(const double* values) { std::copy_n(values, m_size, m_data.get()); }

void Vector::CopyTo(double* values) const { std::copy_n(m_data.get(), m_size, values); }

void Vector::Scale(double s) {
    for (int i = 0; i < m_size; ++i) m_data[i] *= s;
}

void Vector::Subtract(const Vector& other, Vector& out) const {
    // The output may be this vector, because each index is read before it is written.
    for (int i = 0; i < m_size; ++i) out.m_data[i] = m_data[i] - other.m_data[i];
}

} // namespace motionfit
