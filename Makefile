# Two entry points: `make test` (all tests) and `make demo` (the test cartridge run).
BUILD ?= build
JOBS ?= $(shell nproc)
BUILD_TYPE ?= RelWithDebInfo
# More cmake arguments for the configure step (CI makes warnings errors).
CMAKE_ARGS ?=

.PHONY: all deps configure build test demo bench clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The test cartridge for 600 frames with a scripted input: three screenshots,
# the sound as WAV and, when ffmpeg is installed, a video.
DEMO_DIR = $(BUILD)/demo
DEMO_SHOTS = 200:scene.png 440:watchdog_reboot.png 580:restarted.png

demo: build
	@rm -rf $(DEMO_DIR) && mkdir -p $(DEMO_DIR)
	@record=""; \
	if command -v ffmpeg >/dev/null 2>&1; then record="--record $(DEMO_DIR)/demo.mp4"; fi; \
	$(BUILD)/generated/skelwyn --rom-path $(BUILD)/testcart/roms --headless --frames 600 \
	  --input testcart/demo.input --wav $(DEMO_DIR)/demo.wav $$record \
	  $(foreach s,$(DEMO_SHOTS),--screenshot $(word 1,$(subst :, ,$(s))):$(DEMO_DIR)/$(word 2,$(subst :, ,$(s))))
	@for f in $(DEMO_DIR)/*.png $(DEMO_DIR)/demo.wav $(DEMO_DIR)/demo.mp4; do \
	  if [ -e "$$f" ]; then echo "$$f"; fi; done

bench: build
	@cmake --build $(BUILD) -j$(JOBS) --target benchmarks

clean:
	@rm -rf $(BUILD)
