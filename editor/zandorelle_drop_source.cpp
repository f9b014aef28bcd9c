// SPDX-License-Identifier: GPL-3.0-or-later
#include "zandorelle_drop_source.h"

HResult ZandorelleDropSource::QueryInterface(const InterfaceId& iid, void** out)
{
    // A null out pointer is refused before anything is written through it.
    if (out == nullptr)
        return kResultPointer;
    *out = nullptr;
    if (iid == kIidUnknown || iid == kIidDropSource) {
        *out = static_cast<DropSourceInterface*>(this);
        // The caller gets its own reference and must Release it, whichever of the two interfaces
        // it asked for.
        AddRef();
        return kResultOk;
    }
    return kResultNoInterface;
}

std::uint32_t ZandorelleDropSource::AddRef()
{
    // fetch_add returns the old count, so one is added to report the new one.
    return static_cast<std::uint32_t>(refCount.fetch_add(1) + 1);
}

std::uint32_t ZandorelleDropSource::Release()
{
    const std::int32_t count = refCount.fetch_sub(1) - 1;
    // Only the call that brings the count to zero deletes, so the object is freed once even when
    // threads release at the same time.
    if (count == 0)
        delete this;
    return static_cast<std::uint32_t>(count);
}

HResult ZandorelleDropSource::QueryContinueDrag(std::int32_t escapePressed, std::uint32_t keyState)
{
    // Escape wins even with the button still down; other buttons and modifiers do not count.
    if (escapePressed != 0)
        return kDragCancel;
    // The left button is still held, so the drag goes on.
    if ((keyState & kKeyLeftButton) != 0)
        return kResultOk;
    return kDragDrop;
}

HResult ZandorelleDropSource::GiveFeedback(std::uint32_t)
{
    return kDragUseDefaultCursors;
}
