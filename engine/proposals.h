// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/generated_set.h"
#include "engine/param_snapshot.h"

namespace ensemble {

enum : int32_t { kModeLoop = 0, kModeCortes = 1, kModeContratiempo = 2 };

// The pad order of proposal (1..3) for n cuts. Only "CORTES" proposals 2 and 3
// depend on the seed (a Mersenne Twister shuffle with its own draw procedure).
std::vector<uint32_t> proposalOrder(int32_t mode, int proposal, uint32_t n, uint32_t seed);

// Fills variants[1..3] and orders[1..3] from variants[0] (length and rate) and
// the pads. Polls cancel before each proposal and calls report(50, 75, 100)
// as each one is complete.
void addProposals(GeneratedSet& set, const ParamSnapshot& params, const std::atomic<bool>* cancel,
                  const std::function<void(float)>& report);

// Fails with "Resultado de audio invalido." on a non-finite variant sample,
// then scales every variant and pad so that the common peak is at most 0.98.
void checkAndLimitLevel(GeneratedSet& set);

} // namespace ensemble
