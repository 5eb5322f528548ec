#pragma once
// Connects the runtime core to the platform layer's services that exist:
// image objects, the built-in bitmap resource, clearing, presenting, the
// drawing clip and the screen's end. Called once by start-up.
void InstallRuntimePlatform();
