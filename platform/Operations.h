// platform/Operations.h — operations by name. Components and static holders register the
// operations that buttons, animation events, scheduled calls and the console may call.
// Arguments and results travel as JSON; a wrong argument is an error message, never a crash.
#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <tuple>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Json.h"

namespace lanehop {

// Declaring it is enough here: the casts in Add are checked when Add is instantiated, and there C
// must be a complete type.
class Component;

// Holds references only, so the arguments, result and error must outlive the call.
struct OpCall {
    const Json& args;  // a JSON array
    Json& result;
    std::string& error;
};

using OpFn = std::function<bool(Component* self, OpCall& call)>;

namespace detail {

template <typename T>
using Bare = std::remove_cvref_t<T>;

// Converts one JSON value to the parameter's bare type. On failure it returns false with a phrase
// in error that InvokeWith completes, such as "argument 2 expects an integer".
template <typename T>
bool ArgFrom(const Json& j, T& out, std::string& error) {
    using B = Bare<T>;
    // bool is itself an integral type in C++, so this branch has to come before the integer one.
    if constexpr (std::is_same_v<B, bool>) {
        if (j.is_boolean()) return out = j.get<bool>(), true;
        if (j.is_number_integer()) return out = j.get<std::int64_t>() != 0, true;
        error = "expects true or false";
    } else if constexpr (std::is_integral_v<B>) {
        if (j.is_number_integer()) {
            // 64-bit targets are refused directly, since the clamp used for other types would
            // yield INT64_MAX, a value that fits here.
            if constexpr (std::is_same_v<B, std::int64_t>) {
                if (j.is_number_unsigned() && j.get<std::uint64_t>() > std::uint64_t(INT64_MAX)) {
                    error = "integer out of range";
                    return false;
                }
                return out = j.get<std::int64_t>(), true;
            } else {
                auto v = j.get<std::int64_t>();
                // Read as signed, 18446744073709551615 would wrap to -1 and pass for an int.
                // Pinned to INT64_MAX, it fails the range check below.
                if (j.is_number_unsigned() && j.get<std::uint64_t>() > std::uint64_t(INT64_MAX)) v = INT64_MAX;
                if (v < std::int64_t(std::numeric_limits<B>::min()) ||
                    v > std::int64_t(std::numeric_limits<B>::max())) {
                    error = "integer out of range";
                    return false;
                }
                return out = B(v), true;
            }
        }
        error = "expects an integer";
    } else if constexpr (std::is_floating_point_v<B>) {
        // Integers are accepted as well, so 3 serves where 3.0 is meant.
        if (j.is_number()) return out = j.get<B>(), true;
        error = "expects a number";
    } else if constexpr (std::is_same_v<B, std::string>) {
        if (j.is_string()) return out = j.get<std::string>(), true;
        error = "expects a string";
    } else if constexpr (std::is_same_v<B, Json>) {
        out = j;
        return true;
    } else {
        // The condition depends on B, so compilation stops only when an operation with such a
        // parameter is registered.
        static_assert(sizeof(B) == 0, "unsupported operation argument type");
    }
    return false;
}

template <typename R>
void ResultTo(Json& out, R&& r) {
    out = Json(std::forward<R>(r));
}

// Checks the argument count, converts the arguments from left to right, then calls fn. The first
// failure ends the conversions and fn is not called, so an operation never runs on partly
// converted arguments.
template <typename... A, typename Fn, std::size_t... I>
bool InvokeWith(Fn&& fn, OpCall& call, std::index_sequence<I...>) {
    if (!call.args.is_array() || call.args.size() != sizeof...(A)) {
        // Anything but an array is reported as 0 arguments given.
        call.error = "expects " + std::to_string(sizeof...(A)) + " argument(s), got " +
                     std::to_string(call.args.is_array() ? call.args.size() : 0);
        return false;
    }
    // Owns the converted values during the call. They are passed as lvalues, so a parameter taken
    // by reference binds to an element here, and what is written through it does not reach the
    // caller's JSON. Each bare type must be default-constructible.
    std::tuple<Bare<A>...> values;
    bool ok = true;
    std::string err;
    ((ok = ok && (ArgFrom(call.args[I], std::get<I>(values), err) ||
                  (call.error = "argument " + std::to_string(I + 1) + " " + err, false))),
     ...);
    if (!ok) return false;
    using R = std::invoke_result_t<Fn, Bare<A>&...>;
    if constexpr (std::is_void_v<R>) {
        fn(std::get<I>(values)...);
        // A void operation reports JSON null, replacing whatever result held before.
        call.result = nullptr;
    } else {
        ResultTo(call.result, fn(std::get<I>(values)...));
    }
    return true;
}

}  // namespace detail

class Operations {
public:
    // Member operation of a component type.
    template <typename C, typename R, typename... A>
    void Add(std::string name, R (C::*fn)(A...)) {
        // The wrapper captures just the member pointer; the object arrives with each call. Adding
        // a name again replaces its earlier entry.
        table_[std::move(name)] = [fn](Component* self, OpCall& call) {
            // The cast is unchecked: self must point to a C or a class derived from it, so a table
            // may be used only with components of the type it was built for.
            auto* c = static_cast<C*>(self);
            return detail::InvokeWith<A...>(
                [c, fn](auto&&... a) -> decltype(auto) { return (c->*fn)(a...); }, call,
                std::index_sequence_for<A...>{});
        };
    }
    template <typename C, typename R, typename... A>
    void Add(std::string name, R (C::*fn)(A...) const) {
        // A separate overload because a pointer to a const member function is a different type,
        // which the one above cannot match.
        table_[std::move(name)] = [fn](Component* self, OpCall& call) {
            auto* c = static_cast<const C*>(self);
            return detail::InvokeWith<A...>(
                [c, fn](auto&&... a) -> decltype(auto) { return (c->*fn)(a...); }, call,
                std::index_sequence_for<A...>{});
        };
    }
    // Free or static function (static holders; self is ignored).
    template <typename R, typename... A>
    void Add(std::string name, R (*fn)(A...)) {
        table_[std::move(name)] = [fn](Component*, OpCall& call) {
            return detail::InvokeWith<A...>(
                [fn](auto&&... a) -> decltype(auto) { return fn(a...); }, call, std::index_sequence_for<A...>{});
        };
    }
    // Raw form for operations that read their JSON arguments themselves.
    void AddRaw(std::string name, OpFn fn) { table_[std::move(name)] = std::move(fn); }

    // Returns null for an unknown name. The pointer refers into the table, and adding other names
    // does not move it.
    const OpFn* Find(std::string_view name) const {
        auto it = table_.find(name);
        return it == table_.end() ? nullptr : &it->second;
    }
    std::vector<std::string> Names() const;

private:
    // std::less<> lets Find look up a string_view without building a string.
    std::map<std::string, OpFn, std::less<>> table_;
};

// The operation table of a component type: built once from T::Register(Operations&) if it has one.
template <typename T>
const Operations& OperationsOf() {
    // Being a function-local static, the table is filled once even if threads race to the first
    // call.
    static const Operations ops = [] {
        Operations o;
        // A type without Register gets an empty table. Name lookup includes base classes, so a
        // derived type that declares no Register of its own uses the one it inherits.
        if constexpr (requires(Operations& r) { T::Register(r); }) T::Register(o);
        return o;
    }();
    return ops;
}

// Static holders ("GetState", "GlobalParam", …): registered by name at start-up.
class StaticOperations {
public:
    static Operations& Holder(std::string_view holder);  // made on first use
    // Null when the holder was never made; unlike Holder, a lookup adds nothing.
    static const Operations* Find(std::string_view holder);
};

}  // namespace lanehop
