// SPDX-License-Identifier: GPL-3.0-or-later
#include "zandorelle_drop_source.h"
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// An interface the drop source does not implement, so QueryInterface must refuse it and clear the
// out pointer.
constexpr InterfaceId kIidDataObject = {0x0000010Eu, 0x0000u, 0x0000u, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// The drop source id with one byte changed: the whole id must match, not a prefix.
constexpr InterfaceId kIidNearDropSource = {0x00000121u, 0x0000u, 0x0000u, {0xC0, 0, 0, 0, 0, 0, 0, 0x47}};

// One row of QueryContinueDrag input: the escape flag and key-state bits passed straight through,
// with the result the source must give for them.
struct ContinueCase {
    const char* name;
    std::int32_t escape;
    std::uint32_t keyState;
    HResult expected;
};

void PrintTo(const ContinueCase& c, std::ostream* out) { *out << c.name; }

class QueryContinueDragTest : public ::testing::TestWithParam<ContinueCase> {};

// Escape decides first: any non-zero escape cancels whatever the buttons are. Otherwise only bit
// 0x1 (left button) counts: set means keep dragging, clear means drop. For example, 0xFFFFFFFE has
// every bit but 0x1, so it drops.
TEST_P(QueryContinueDragTest, DecidesFromEscapeThenLeftButton)
{
    // The source starts with one reference, so the single Release must return 0 and free it.
    auto* source = new ZandorelleDropSource();
    EXPECT_EQ(source->QueryContinueDrag(GetParam().escape, GetParam().keyState), GetParam().expected);
    EXPECT_EQ(source->Release(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueryContinueDragTest,
    ::testing::Values(ContinueCase{"LeftHeld", 0, 0x1, kResultOk},
                      ContinueCase{"LeftHeldWithModifiersAndOtherButtons", 0, 0x1 | 0x2 | 0x4 | 0x8 | 0x10, kResultOk},
                      ContinueCase{"Released", 0, 0x0, kDragDrop},
                      ContinueCase{"OnlyOtherButtonsAndModifiers", 0, 0xFFFFFFFEu, kDragDrop},
                      ContinueCase{"EscapeWithLeftHeld", 1, 0x1, kDragCancel},
                      ContinueCase{"EscapeReleased", 1, 0x0, kDragCancel},
                      ContinueCase{"AnyNonZeroEscape", -1, 0x1, kDragCancel}),
    [](const ::testing::TestParamInfo<ContinueCase>& param) { return std::string(param.param.name); });

// GiveFeedback ignores the effect it is given, unknown bits such as 0x80000000 included, and
// always returns the same answer.
TEST(ZandorelleDropSource, AlwaysAsksForTheStandardCursors)
{
    auto* source = new ZandorelleDropSource();
    for (const std::uint32_t effect : {kDropEffectNone, kDropEffectCopy, 2u, 4u, 0x80000000u})
        EXPECT_EQ(source->GiveFeedback(effect), kDragUseDefaultCursors) << effect;
    EXPECT_EQ(source->Release(), 0u);
}

TEST(ZandorelleDropSource, QueryInterfaceHandsOutItselfOnlyForItsTwoInterfaces)
{
    auto* source = new ZandorelleDropSource();
    void* const self = static_cast<DropSourceInterface*>(source);

    // A null out pointer is refused without touching the count.
    EXPECT_EQ(source->QueryInterface(kIidUnknown, nullptr), kResultPointer);

    // Both accepted ids hand back the same DropSourceInterface pointer, and each success adds one
    // reference.
    for (const InterfaceId* iid : {&kIidUnknown, &kIidDropSource}) {
        void* out = nullptr;
        EXPECT_EQ(source->QueryInterface(*iid, &out), kResultOk);
        EXPECT_EQ(out, self);
    }
    for (const InterfaceId* iid : {&kIidDataObject, &kIidNearDropSource}) {
        void* out = &out; // a stale value must be cleared
        EXPECT_EQ(source->QueryInterface(*iid, &out), kResultNoInterface);
        EXPECT_EQ(out, nullptr);
    }

    // 1 from creation + 2 handed out: the refusals added none.
    EXPECT_EQ(source->Release(), 2u);
    EXPECT_EQ(source->Release(), 1u);
    EXPECT_EQ(source->Release(), 0u);
}

TEST(ZandorelleDropSource, CountsReferencesFromOne)
{
    auto* source = new ZandorelleDropSource();
    EXPECT_EQ(source->AddRef(), 2u);
    EXPECT_EQ(source->Release(), 1u);
    EXPECT_EQ(source->Release(), 0u); // deleted here (a leak or double free shows under the sanitizers)
}

// Eight threads each run 20000 AddRef/Release pairs on the same object, so the count should end
// back at 1. If an update were lost, the object would be deleted early or the AddRef below would
// not return 2.
TEST(ZandorelleDropSource, CountsReferencesFromManyThreadsWithoutLosingOne)
{
    auto* source = new ZandorelleDropSource();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([source] {
            for (int i = 0; i < 20000; ++i) {
                source->AddRef();
                source->Release();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // The count must still be exactly 1 after the threads join, so this AddRef returns 2 and two
    // Releases bring it to 0.
    EXPECT_EQ(source->AddRef(), 2u);
    EXPECT_EQ(source->Release(), 1u);
    EXPECT_EQ(source->Release(), 0u);
}

} // namespace
