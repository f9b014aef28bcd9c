// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "drop_source_interface.h"
#include <atomic>
#include <cstdint>

// The editor's drop source for dragging an exported file out. Escape cancels,
// releasing the left button drops, and the loop's standard cursors are used.
// Created with a reference count of 1 held by its creator; it deletes itself
// when Release brings the count to 0, so it must live on the heap.
class ZandorelleDropSource final : public DropSourceInterface {
public:
    ZandorelleDropSource() = default;
    ZandorelleDropSource(const ZandorelleDropSource&) = delete;
    ZandorelleDropSource& operator=(const ZandorelleDropSource&) = delete;

    HResult QueryInterface(const InterfaceId& iid, void** out) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    HResult QueryContinueDrag(std::int32_t escapePressed, std::uint32_t keyState) override;
    HResult GiveFeedback(std::uint32_t effect) override;

private:
    ~ZandorelleDropSource() = default;

    // Raised and lowered from whichever thread holds a reference.
    std::atomic<std::int32_t> refCount{1};
};
