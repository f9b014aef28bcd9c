// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <cstdint>

// The drop source's contract with the drag loop, in the shape of the component
// object model that drag and drop is defined in: two interfaces (the generic
// one and the drop source), their ids, and the result codes and flags that
// pass between the loop and the source.

using HResult = std::int32_t;

constexpr HResult kResultOk = 0;
constexpr HResult kResultPointer = static_cast<HResult>(0x80004003u);     // null out pointer
constexpr HResult kResultNoInterface = static_cast<HResult>(0x80004002u); // interface not offered
constexpr HResult kDragDrop = 0x00040100;                 // end the drag with a drop
constexpr HResult kDragCancel = 0x00040101;               // end the drag without a drop
constexpr HResult kDragUseDefaultCursors = 0x00040102;    // the loop shows its standard cursors

// Key state bit of the left mouse button, as passed to QueryContinueDrag.
constexpr std::uint32_t kKeyLeftButton = 0x1;

// Drop effects, as passed to GiveFeedback.
constexpr std::uint32_t kDropEffectNone = 0;
constexpr std::uint32_t kDropEffectCopy = 1;

// A 128-bit interface id.
struct InterfaceId {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};

inline bool operator==(const InterfaceId& a, const InterfaceId& b)
{
    if (a.data1 != b.data1 || a.data2 != b.data2 || a.data3 != b.data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.data4[i] != b.data4[i])
            return false;
    return true;
}

// 00000000-0000-0000-C000-000000000046
constexpr InterfaceId kIidUnknown = {0x00000000u, 0x0000u, 0x0000u, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// 00000121-0000-0000-C000-000000000046
constexpr InterfaceId kIidDropSource = {0x00000121u, 0x0000u, 0x0000u, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The generic interface: identity and reference counting.
class UnknownInterface {
public:
    virtual HResult QueryInterface(const InterfaceId& iid, void** out) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~UnknownInterface() = default; // objects go away through Release only
};

// The drop source: decides whether the drag goes on, and which cursors it shows.
class DropSourceInterface : public UnknownInterface {
public:
    virtual HResult QueryContinueDrag(std::int32_t escapePressed, std::uint32_t keyState) = 0;
    virtual HResult GiveFeedback(std::uint32_t effect) = 0;

protected:
    ~DropSourceInterface() = default;
};
