# How the scripts run Qt WebEngine: source this file from the source tree's top.

# Qt WebEngine draws without a GPU, unless the caller chose other flags.
webengine_without_gpu() {
  export QTWEBENGINE_CHROMIUM_FLAGS=${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}
}

# Qt WebEngine starts as root only without its sandbox, and there without a GPU.
allow_webengine_as_root() {
  if [[ $(id -u) -eq 0 ]]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
    webengine_without_gpu
  fi
}

# On a private X server: no GPU, and no sandbox as root.
webengine_headless() {
  allow_webengine_as_root
  webengine_without_gpu
}
