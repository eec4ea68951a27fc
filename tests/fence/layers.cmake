# The order of the product's folders, from the bottom: each includes only itself and folders
# below it. Folders joined by "|" stand side by side and include neither the other. A folder
# beside the order is named in QV_LAYERS_BESIDE as "folder:base,base", with the only folders it
# may include. resources/ stands beside everything: its *_ids.h may be included from anywhere.
# A folder may be named by its sub-folders instead (operations/ is: its launch above the checks,
# the checks above the two families of workers, the families above the frame they share).
# tests/fence/check_fence.cmake enforces this; docs/code-map.md draws it.
set(QV_LAYERS platform link buffer "devices|files"
    operations/frame "operations/quorvel11|operations/banks" operations/checks operations/launch
    "jobs|logbook" station "app|cli")
set(QV_LAYERS_BESIDE "sim:platform,link")
