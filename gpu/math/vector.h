#pragma once
// Host counterparts of the kernels' float2/float3/float4: an Armadillo fixed column plus one named
// property per component, through which the rest of the code reads and writes the components.
#ifdef ARMA_NO_DEBUG
#error "the vectors rely on Armadillo's initialiser-length check; do not define ARMA_NO_DEBUG"
#endif
#include <armadillo>

#include <cstddef>
#include <functional>
#include <initializer_list>

namespace quenatix::math {

// One component of a vector: setter, getter and reference accessor bound to one element of its owner.
struct float_property {
    std::function<void(const float&)> setter;
    std::function<float()> getter;
    std::function<float&()> accessor;

    explicit float_property(float* element)
        : setter([element](const float& value) { *element = value; }),
          getter([element] { return *element; }),
          accessor([element]() -> float& { return *element; }) {}
    // A property belongs to its owner's element: copying one would bind it to the wrong vector.
    // Assigning one property to another copies the value only.
    float_property(const float_property&) = delete;
    float_property& operator=(const float_property& other) {
        setter(other.getter());
        return *this;
    }

    float& ref() const { return accessor(); }
    float get() const { return getter(); }
    void set(const float& value) const { setter(value); }

    operator float() const { return getter(); }
    float_property& operator=(float value) {
        setter(value);
        return *this;
    }
};

namespace detail {
template <std::size_t N>
struct fixed_floats {
    using column_type = typename arma::Col<float>::template fixed<N>;

    fixed_floats() : column(arma::fill::zeros) {}
    // Armadillo throws std::logic_error "Col::fixed: initialiser list is too long" for more than N values.
    fixed_floats(std::initializer_list<float> values) : column(values) {}
    fixed_floats(const fixed_floats& other) : column(other.column) {}
    fixed_floats& operator=(const fixed_floats& other) {
        column = other.column;
        return *this;
    }

    float* element(std::size_t index) { return column.memptr() + index; }
    float operator[](std::size_t index) const { return column[index]; }
    float& operator[](std::size_t index) { return column[index]; }
    const float* data() const { return column.memptr(); }
    static constexpr std::size_t size() { return N; }

    column_type column;
};
} // namespace detail

struct float2 : detail::fixed_floats<2> {
    float2() : x(element(0)), y(element(1)) {}
    float2(std::initializer_list<float> values) : fixed_floats(values), x(element(0)), y(element(1)) {}
    float2(float vx, float vy) : float2({vx, vy}) {}
    float2(const float2& other) : fixed_floats(other), x(element(0)), y(element(1)) {}
    float2& operator=(const float2& other) {
        fixed_floats::operator=(other);
        return *this;
    }

    float_property x;
    float_property y;
};

struct float3 : detail::fixed_floats<3> {
    float3() : x(element(0)), y(element(1)), z(element(2)) {}
    float3(std::initializer_list<float> values) : fixed_floats(values), x(element(0)), y(element(1)), z(element(2)) {}
    float3(float vx, float vy, float vz) : float3({vx, vy, vz}) {}
    float3(const float3& other) : fixed_floats(other), x(element(0)), y(element(1)), z(element(2)) {}
    float3& operator=(const float3& other) {
        fixed_floats::operator=(other);
        return *this;
    }

    float_property x;
    float_property y;
    float_property z;
};

struct float4 : detail::fixed_floats<4> {
    float4() : x(element(0)), y(element(1)), z(element(2)), w(element(3)) {}
    float4(std::initializer_list<float> values)
        : fixed_floats(values), x(element(0)), y(element(1)), z(element(2)), w(element(3)) {}
    float4(float vx, float vy, float vz, float vw) : float4({vx, vy, vz, vw}) {}
    float4(const float4& other) : fixed_floats(other), x(element(0)), y(element(1)), z(element(2)), w(element(3)) {}
    float4& operator=(const float4& other) {
        fixed_floats::operator=(other);
        return *this;
    }

    float_property x;
    float_property y;
    float_property z;
    float_property w;
};

} // namespace quenatix::math
