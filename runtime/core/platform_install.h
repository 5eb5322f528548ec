#pragma once
// Connects the platform layer to the runtime: the built-in bitmap resource,
// the engine's shutdown, the sound volumes and the music and notice messages.
// Called once by start-up.
void InstallRuntimePlatform();
