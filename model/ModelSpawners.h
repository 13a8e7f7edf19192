#pragma once
// Fills ModelData's spawner table with the spawners that are built; a kind
// without one keeps an empty maker (its models stay unanswered).
namespace wc {

void InstallModelSpawners();

}  // namespace wc
