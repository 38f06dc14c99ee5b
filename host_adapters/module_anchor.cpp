// The plug-in module's own translation unit: the adapters and the plug-in
// are linked in from their static libraries.
