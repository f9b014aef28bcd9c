// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_drag.h"
#include "zandorelle_drop_source.h"
#include "platform/file_uri.h"
#include "platform/path_kind.h"
#include "platform/text_utf16.h"
#include <new>
#include <string>

namespace {

// Puts the drop source in charge of the drag loop's decisions: the loop asks
// it at every step whether to go on, drop or cancel, and which cursors to show.
class DropSourceDecider final : public platform::DragDecider {
public:
    explicit DropSourceDecider(DropSourceInterface& dropSource) : source(dropSource) {}

    platform::DragStep decide(bool escapePressed, bool leftButtonDown) override
    {
        const HResult answer =
            source.QueryContinueDrag(escapePressed ? 1 : 0, leftButtonDown ? kKeyLeftButton : 0u);
        if (answer == kResultOk)
            return platform::DragStep::Continue;
        if (answer == kDragDrop)
            return platform::DragStep::Drop;
        return platform::DragStep::Cancel; // a cancel, or any failure, ends the drag without a drop
    }

    bool useStandardCursors(bool copyAccepted) override
    {
        return source.GiveFeedback(copyAccepted ? kDropEffectCopy : kDropEffectNone) ==
               kDragUseDefaultCursors;
    }

private:
    DropSourceInterface& source;
};

} // namespace

bool startFileDrag(const char* path, const platform::DragContext& context)
{
    if (path == nullptr)
        return false;

    // Invalid UTF-8 is refused rather than repaired: a repaired name would not
    // be the file the user exported.
    std::u16string wide;
    if (!platform::utf8ToUtf16Strict(path, wide) || wide.empty())
        return false;

    // Only an existing file is offered: not a folder, not a file deleted since the export.
    const std::string utf8(path);
    if (platform::pathKind(utf8) != platform::PathKind::NotFolder)
        return false;

    const std::string absolute = platform::absolutePath(utf8);
    if (absolute.empty())
        return false;
    platform::DragOffer offer;
    offer.uriList = platform::fileUriFromAbsolutePath(absolute) + "\r\n";
    offer.plainText = absolute;

    auto* dropSource = new (std::nothrow) ZandorelleDropSource(); // our reference: count 1
    if (dropSource == nullptr)
        return false;
    bool result = false;
    {
        DropSourceDecider decider(*dropSource);
        result = platform::runFileDrag(offer, decider, platform::DragTimeouts {}, context);
    }
    dropSource->Release();
    return result;
}
