// SPDX-License-Identifier: GPL-3.0-or-later
// Following the load of a song chosen in the dialog: the selection it
// replaced is given back once, and only when that song did not load and the
// user has not made a selection of their own since.
#include "song_choice.h"

#include <gtest/gtest.h>

#include <vector>

using namespace hzui;

namespace {

struct Report {
    uint32_t count;
    int status;
    float start, end;  // the selection the line shows
};

struct ChoiceCase {
    const char* name;
    std::vector<Report> reports;  // in turn, after a choice made at count 4 with 2.25 to 7.75 selected
    int givenBackAt;              // index of the report that gives it back; -1 for none
};

class SongChoiceCase : public ::testing::TestWithParam<ChoiceCase> {};

} // namespace

TEST_P(SongChoiceCase, SelectionIsGivenBackOnlyWhenTheChosenSongFailed)
{
    SongChoice choice;
    beginSongChoice(choice, 2.25f, 7.75f, 0.0f, 8.0f, 4);
    const std::vector<Report>& reports = GetParam().reports;
    for (size_t i = 0; i < reports.size(); ++i) {
        const Report& r = reports[i];
        EXPECT_EQ(selectionToGiveBack(choice, r.count, r.status, r.start, r.end),
                  static_cast<int>(i) == GetParam().givenBackAt)
            << "report " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Reports, SongChoiceCase, ::testing::Values(
    ChoiceCase{"failedLoad", {{4, 2, 0, 8}, {5, 6, 0, 8}}, 1},
    // The line came before the reset reached the plug-in.
    ChoiceCase{"failedBeforeTheResetArrived", {{5, 6, 2.25f, 7.75f}}, 0},
    // A status of 6 from before the choice tells nothing until a report comes.
    ChoiceCase{"staleFailure", {{4, 6, 0, 8}, {4, 6, 0, 8}, {5, 1, 0, 8}, {6, 6, 0, 8}}, -1},
    ChoiceCase{"loaded", {{5, 1, 0, 8}, {6, 6, 0, 8}}, -1},
    // The reset's own cancel and a running export's end come before the outcome.
    ChoiceCase{"cancelThenExportThenFailure", {{5, 9, 0, 8}, {6, 5, 0, 8}, {7, 6, 0, 8}, {8, 6, 0, 8}}, 2},
    ChoiceCase{"userSelectedMeanwhile", {{5, 6, 1, 3}}, -1}),
    [](const ::testing::TestParamInfo<ChoiceCase>& p) { return std::string(p.param.name); });
