// Hands the script machine's entry points to the runtime core (its MotionOps table).
#pragma once

// Fills Motion.runScript, runScriptWithMotion, resetEventMotion, initScriptTables,
// initAngleTables, resetScriptStepCount and resetScriptFrameState. Called once at start-up,
// before InitEngine.
void InstallScriptMachine();
