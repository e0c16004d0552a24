#pragma once
// A one-dimensional array of doubles with a fixed capacity and a size that may change within it.
// Dimensions are 16-bit; storage is allocated only by the constructor.
#include <cstdint>
#include <memory>

namespace motionfit {

class Vector {
public:
    // size < 0 or size > capacity means size = capacity. The elements in use start at 0.
    explicit Vector(int capacity, int size = -1);
    Vector(const Vector&) = delete;
    // Copies min(own capacity, other's size) elements and takes that as the size.
    Vector& operator=(const Vector& other);

    int Size() const { return m_size; }
    int Capacity() const { return m_capacity; }
    double& operator[](int i) { return m_data[i]; }
    double operator[](int i) const { return m_data[i]; }
    const double* Data() const { return m_data.get(); }

    // The caller keeps n within the capacity; the first n elements become 0.
    void SetSize(int n);
    void Zero();
    void CopyFrom(const double* values);
    void CopyTo(double* values) const;
    void Scale(double s);
    // out[i] = this[i] - other[i] over this size; out may be this vector.
    void Subtract(const Vector& other, Vector& out) const;

private:
    std::int16_t m_capacity;
    std::int16_t m_size;
    std::unique_ptr<double[]> m_data;
};

} // namespace motionfit
