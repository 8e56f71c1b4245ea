#pragma once
/// How the components of a shell say which keys they take.

#include "lib/cli/cli_ansi.h"

#include <span>

/// An action returns whether it has consumed the key.
template <typename Component>
using CliShellKeyComboAction = bool (*)(Component& component, CliKeyCombo combo);

template <typename Component>
struct CliShellKeyComboRecord {
    CliKeyCombo combo;
    CliShellKeyComboAction<Component> action;
};

template <typename Component>
struct CliShellKeyComboSet {
    std::span<const CliShellKeyComboRecord<Component>> records;
    /// Gets every key that no record has consumed.
    CliShellKeyComboAction<Component> fallback;

    bool dispatch(Component& component, CliKeyCombo combo) const {
        for (const auto& record : records) {
            if (record.combo == combo && record.action(component, combo)) return true;
        }
        return fallback(component, combo);
    }
};
