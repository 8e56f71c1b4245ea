#pragma once
/// The part of the loader service (record "loader") that libraries may call.

struct Loader;

/// Keeps applications from starting until `loader_unlock`. False while one runs or the loader is
/// locked already. Any thread; blocks until the service has answered.
bool loader_lock(Loader* loader);
void loader_unlock(Loader* loader);
