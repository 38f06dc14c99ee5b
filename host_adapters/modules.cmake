# The stub plug-in (adapter tests) and the analyser itself.
zov_add_plugin_module(zov_stub_module PLUGIN zov_stub_plugin OUTPUT_NAME "ZOV Stub")
# The analyser's editor: the window-less model until analyser_ui/ builds the
# real one.
zov_add_plugin_module(zov_azido_module PLUGIN zov_plugin EDITOR zov_editor_model OUTPUT_NAME "ZOV Azido")
