// core/CoreOperations.h — the static operations of the core holders, callable by name
// ("GetState.BuyPoint", "GlobalParam.GEtNum", …) from controls, events and the console.
#pragma once

namespace lanehop {

// Registers GlobalParam, GetState, DataGenerate, GetDoropItem and ParkDataGenerate. Safe to call again.
void RegisterCoreOperations();

}  // namespace lanehop
