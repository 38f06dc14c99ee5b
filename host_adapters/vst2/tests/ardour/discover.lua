-- Nothing to do: starting Ardour once logs the new module in its scan log
-- (as "new"), which the scanner's cache then turns into a listed plug-in.
print("ZOV-DISCOVER-OK")
