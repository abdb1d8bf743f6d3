#pragma once

// Callbacks of the classic client: functors (called with arguments by the
// caller) and bound calls (carrying their arguments, run by a thread pump).
// Both hold their target weakly. Neither tests the target when invoked: the
// holder (an event, the pump) checks IsTargetAlive / the subscriber's WeakRef
// first and skips a dead one. Code invoking one directly must do the same.

#include "classic/core/weakref.h"

#include <cstddef>
#include <string>
#include <strings.h>
#include <tuple>
#include <utility>

// ---------------------------------------------------------------- functors

template <class... A>
class func_base {
public:
    virtual ~func_base() = default;
    virtual void Invoke(A... args) = 0;
    // The object the functor calls; empty for functors bound to no object.
    virtual WeakRef GetTarget() const { return WeakRef(); }
};

template <class... A>
class member_func_base : public func_base<A...> {
public:
    WeakRef GetTarget() const override { return m_target; }
    bool IsTargetAlive() const { return m_target.IsAlive(); }

protected:
    WeakRef m_target;
};

template <class C, class... A>
class member_func : public member_func_base<A...> {
public:
    using Method = void (C::*)(A...);

    member_func(C *object, Method method) : m_object(object), m_method(method)
    {
        this->m_target = static_cast<Weakable *>(object);
    }

    void Invoke(A... args) override { (m_object->*m_method)(std::forward<A>(args)...); }

private:
    C *m_object; // only dereferenced by Invoke, after the holder's liveness test
    Method m_method;
};

template <class A1>
using func_base1 = func_base<A1>;
template <class A1, class A2>
using func_base2 = func_base<A1, A2>;
template <class A1, class A2, class A3>
using func_base3 = func_base<A1, A2, A3>;
template <class A1, class A2, class A3, class A4>
using func_base4 = func_base<A1, A2, A3, A4>;
template <class A1, class A2, class A3, class A4, class A5>
using func_base5 = func_base<A1, A2, A3, A4, A5>;
template <class A1, class A2, class A3, class A4, class A5, class A6>
using func_base6 = func_base<A1, A2, A3, A4, A5, A6>;

template <class A1>
using member_func_base1 = member_func_base<A1>;
template <class A1, class A2>
using member_func_base2 = member_func_base<A1, A2>;
template <class A1, class A2, class A3>
using member_func_base3 = member_func_base<A1, A2, A3>;
template <class A1, class A2, class A3, class A4>
using member_func_base4 = member_func_base<A1, A2, A3, A4>;
template <class A1, class A2, class A3, class A4, class A5>
using member_func_base5 = member_func_base<A1, A2, A3, A4, A5>;
template <class A1, class A2, class A3, class A4, class A5, class A6>
using member_func_base6 = member_func_base<A1, A2, A3, A4, A5, A6>;

template <class C>
using member_func0 = member_func<C>;
template <class C, class A1>
using member_func1 = member_func<C, A1>;
template <class C, class A1, class A2>
using member_func2 = member_func<C, A1, A2>;
template <class C, class A1, class A2, class A3>
using member_func3 = member_func<C, A1, A2, A3>;
template <class C, class A1, class A2, class A3, class A4>
using member_func4 = member_func<C, A1, A2, A3, A4>;
template <class C, class A1, class A2, class A3, class A4, class A5>
using member_func5 = member_func<C, A1, A2, A3, A4, A5>;
template <class C, class A1, class A2, class A3, class A4, class A5, class A6>
using member_func6 = member_func<C, A1, A2, A3, A4, A5, A6>;

// ------------------------------------------------------------- bound calls

class func_call {
public:
    virtual ~func_call() = default;
    virtual void Invoke() = 0;
    // Size in bytes of the concrete call object.
    virtual size_t Size() const = 0;

    WeakRef GetTarget() const { return m_target; }
    bool IsTargetAlive() const { return m_target.IsAlive(); }

protected:
    WeakRef m_target;
};

// Calls a member function of C with copies of the values bound at
// construction; the stored values never change, so a repeating schedule
// passes the same values every time.
template <class C, class... B>
class member_call : public func_call {
public:
    using Method = void (C::*)(B...);

    member_call(C *object, Method method, B... values)
        : m_object(object), m_method(method), m_values(std::move(values)...)
    {
        m_target = static_cast<Weakable *>(object);
    }

    void Invoke() override
    {
        std::tuple<std::decay_t<B>...> copies(m_values);
        std::apply([this](auto &...values) { (m_object->*m_method)(values...); }, copies);
    }

    size_t Size() const override { return sizeof(*this); }

private:
    C *m_object;
    Method m_method;
    std::tuple<std::decay_t<B>...> m_values;
};

template <class C>
using member_call0 = member_call<C>;
template <class C, class B1>
using member_call1 = member_call<C, B1>;
template <class C, class B1, class B2>
using member_call2 = member_call<C, B1, B2>;
template <class C, class B1, class B2, class B3>
using member_call3 = member_call<C, B1, B2, B3>;
template <class C, class B1, class B2, class B3, class B4>
using member_call4 = member_call<C, B1, B2, B3, B4>;
template <class C, class B1, class B2, class B3, class B4, class B5>
using member_call5 = member_call<C, B1, B2, B3, B4, B5>;
template <class C, class B1, class B2, class B3, class B4, class B5, class B6>
using member_call6 = member_call<C, B1, B2, B3, B4, B5, B6>;

class delete_call_base {
public:
    virtual ~delete_call_base() = default;
    virtual void Marker() {}
};

// Deletes its target through its virtual destructor when run. Posted to a
// pump, it is dropped unrun when the target has already been destroyed.
template <class T>
class delete_call : public func_call, public delete_call_base {
public:
    explicit delete_call(T *object) : m_object(object) { m_target = static_cast<Weakable *>(object); }

    void Invoke() override { delete m_object; }
    size_t Size() const override { return sizeof(*this); }

private:
    T *m_object;
};

// Ordering of the case-insensitive string maps and sets (byte-wise, ASCII
// letters folded, as the C library compares).
struct CaseInsensitiveLess {
    bool operator()(const std::string &a, const std::string &b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};
