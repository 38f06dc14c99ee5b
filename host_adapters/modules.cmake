# The stub plug-in (adapter tests) and the analyser itself.
zov_add_plugin_module(zov_stub_module PLUGIN zov_stub_plugin OUTPUT_NAME "ZOV Stub")
# A small plug-in with a toolkit editor, to see the window layer in hosts.
zov_add_plugin_module(zov_window_demo_module PLUGIN zov_window_demo_plugin OUTPUT_NAME "ZOV Window Demo")
# The analyser with its editor (analyser_ui/).
zov_add_plugin_module(zov_azido_module PLUGIN zov_plugin EDITOR zov_analyser_editor OUTPUT_NAME "ZOV Azido")
