#pragma once
// Visitors of the generated field walks (`Fields(v, record)` calls v("name", member) for every
// member, PayloadFields.cpp): one tells whether a value is all zero, one prints every field as
// "    path = value". Nested records print as "outer.inner", arrays of numbers on one line
// ("[1 2, 0 x4]"), other arrays element by element as "name[i]"; the elements behind the last
// non-zero one are summed up, since most lists are filled only up to their count.
#include <cstddef>
#include <cstdio>
#include <string>
#include <type_traits>

class ZeroCheck {
public:
    template <class T>
    void operator()(const char*, const T& value) { Visit(value); }
    template <class T>
    void Visit(const T& value)
    {
        if constexpr (std::is_arithmetic_v<T>)
            m_zero = m_zero && value == T{};
        else if constexpr (std::is_array_v<T>)
            for (const auto& element : value)
                Visit(element);
        else
            Fields(*this, value);
    }
    bool Zero() const { return m_zero; }

private:
    bool m_zero = true;
};

template <class T>
bool IsZero(const T& value)
{
    ZeroCheck check;
    check.Visit(value);
    return check.Zero();
}

class FieldPrinter {
public:
    explicit FieldPrinter(std::FILE* out) : m_out(out) {}

    template <class T>
    void operator()(const char* name, const T& value) { Print(m_path.empty() ? name : m_path + "." + name, value); }

private:
    template <class T>
    void Print(const std::string& path, const T& value)
    {
        if constexpr (std::is_arithmetic_v<T>) {
            std::fprintf(m_out, "    %s = %s\n", path.c_str(), Text(value).c_str());
        } else if constexpr (std::is_array_v<T>) {
            PrintArray(path, value);
        } else {
            const std::string outer = m_path;
            m_path = path;
            Fields(*this, value);
            m_path = outer;
        }
    }

    template <class E, size_t N>
    void PrintArray(const std::string& path, const E (&values)[N])
    {
        size_t used = N;
        while (used > 0 && IsZero(values[used - 1]))
            --used;
        if constexpr (std::is_same_v<E, char>) {
            std::fprintf(m_out, "    %s = \"%.*s\"\n", path.c_str(), static_cast<int>(used), values);
        } else if constexpr (std::is_arithmetic_v<E>) {
            std::string line;
            for (size_t i = 0; i < used; ++i)
                line += (i ? " " : "") + Text(values[i]);
            if (used < N)
                line += (used ? ", 0 x" : "0 x") + std::to_string(N - used);
            std::fprintf(m_out, "    %s = [%s]\n", path.c_str(), line.c_str());
        } else {
            for (size_t i = 0; i < used; ++i)
                Print(path + "[" + std::to_string(i) + "]", values[i]);
            if (used < N)
                std::fprintf(m_out, "    %s[%zu..%zu]: zero\n", path.c_str(), used, N - 1);
        }
    }

    template <class T>
    static std::string Text(T value)
    {
        char text[40];
        if constexpr (std::is_same_v<T, double>)
            std::snprintf(text, sizeof text, "%.17g", value);
        else if constexpr (std::is_floating_point_v<T>)
            std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
        else if constexpr (std::is_signed_v<T>)
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
        else
            std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
        return text;
    }

    std::FILE* m_out;
    std::string m_path;
};
