// The page's side of the browser widget set (browser_page.h says what each function gives):
// the windows' elements and canvases, the elements readers find, the box, the files fetched
// before the program, and the page's events into the program. Linked with --js-library;
// browser_start.js fetches the files and starts the program.
mergeInto(LibraryManager.library, {
  $FennrakePage__postset: 'FennrakePage.watchPage();',
  $FennrakePage: {
    windows: {},  // by number: elements, canvas, context, scale, items
    nextWindow: 1,
    dialog: null,  // the box that is up
    ended: false,
    firstFrameMarked: false,
    fonts: {},  // font and metrics by face, height and scale
    interfaceFont: null,
    measuring: null,  // a 2D context for measuring text
    afterFirstFrame: [],  // what waits until the first frame is out
    images: {},  // by number: an offscreen canvas each
    nextImage: 1,
    iconPlaceholderGone: false,

    // Every event of the page goes into the program through here; after the program's end
    // (exit, or a failure) nothing does.
    call: function(run) {
      if (FennrakePage.ended) return;
      try {
        run();
      } catch (e) {
        if (e instanceof ExitStatus) {
          FennrakePage.end('', e.status);
          return;
        }
        FennrakePage.end(String((e && e.message) || e), 1);
        throw e;
      }
    },

    // The program's end: its windows and box go, and the page says so.
    end: function(why, code) {
      var page = FennrakePage;
      if (page.ended) return;
      page.ended = true;
      if (page.dialog) {
        var dialog = page.dialog;
        page.dialog = null;
        dialog.close();
        dialog.remove();
      }
      for (var id in page.windows) page.windows[id].element.remove();
      page.windows = {};
      var note = document.getElementById('fennrake-ended');
      if (!note) {
        note = document.createElement('p');
        note.id = 'fennrake-ended';
        document.body.append(note);
      }
      note.textContent = (document.title || 'The program') + ' has ended.' +
          (why ? ' ' + why : '') + ' Reload the page to start it again.';
      note.setAttribute('data-exit-code', String(code));
      note.setAttribute('role', 'status');
      note.hidden = false;
    },

    desktop: function() {
      return document.getElementById('fennrake-desktop') || document.body;
    },

    // Device pixels a CSS pixel, whole: a fractional ratio is drawn at the next whole one.
    deviceScale: function() {
      return Math.max(1, Math.ceil((window.devicePixelRatio || 1) - 0.01));
    },

    css: function(pixel) {
      return '#' + (pixel & 0xFFFFFF).toString(16).padStart(6, '0');
    },

    // The canvas at the device's scale; a new size clears it.
    sizeCanvas: function(win) {
      win.scale = FennrakePage.deviceScale();
      win.canvas.width = win.width * win.scale;
      win.canvas.height = win.height * win.scale;
      win.context = win.canvas.getContext('2d', {alpha: false});
    },

    // The page's events: a new device scale (another screen, the page zoomed) redraws each
    // window at it; the page going away is its windows' close; a page restored from the
    // back-forward cache starts again, as the program ended when it went.
    watchPage: function() {
      var page = FennrakePage;
      function rescale() {
        for (var id in page.windows) {
          var win = page.windows[id];
          if (win.scale == page.deviceScale()) continue;
          page.sizeCanvas(win);
          page.call(function() { _fennrake_scale_changed(win.id, win.scale); });
        }
      }
      // A media query of the ratio of the moment, asked anew at each change; and a resize, which
      // is what some browsers tell of a zoom.
      function watchScale() {
        var query = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
        query.addEventListener('change', function() {
          rescale();
          watchScale();
        }, {once: true});
      }
      watchScale();
      window.addEventListener('resize', rescale);
      window.addEventListener('pagehide', function() {
        page.call(function() { _fennrake_page_hidden(); });
      });
      window.addEventListener('pageshow', function(event) {
        if (event.persisted) location.reload();
      });
    },

    pointer: function(win, kind, event) {
      var box = win.canvas.getBoundingClientRect();
      var x = Math.floor(event.clientX - box.left), y = Math.floor(event.clientY - box.top);
      FennrakePage.call(function() { _fennrake_pointer(win.id, kind, x, y); });
    },

    // The primary pointer's left button, held on to while it is down so that a drag off the
    // window and back is still the window's; the press moves no focus and selects nothing.
    listen: function(win) {
      var page = FennrakePage, canvas = win.canvas;
      canvas.addEventListener('pointerdown', function(event) {
        if (!event.isPrimary || event.button !== 0) return;
        event.preventDefault();
        canvas.setPointerCapture(event.pointerId);
        page.pointer(win, 0, event);
      });
      canvas.addEventListener('pointerup', function(event) {
        if (event.isPrimary && event.button === 0) page.pointer(win, 1, event);
      });
      canvas.addEventListener('pointermove', function(event) {
        if (event.isPrimary) page.pointer(win, 2, event);
      });
      canvas.addEventListener('pointerleave', function(event) {
        if (event.isPrimary) page.pointer(win, 3, event);
      });
      canvas.addEventListener('lostpointercapture', function(event) {
        if (event.isPrimary) page.pointer(win, 4, event);
      });
      canvas.addEventListener('pointercancel', function(event) {
        if (event.isPrimary) page.pointer(win, 4, event);
      });
      canvas.addEventListener('contextmenu', function(event) { event.preventDefault(); });
    },

    clip: function(context, left, top, right, bottom) {
      context.beginPath();
      context.rect(left, top, right - left, bottom - top);
      context.clip();
    },

    // The interface font: the page's own for message boxes.
    uiFont: function() {
      var page = FennrakePage;
      if (!page.interfaceFont) {
        var probe = document.createElement('span');
        probe.style.font = 'message-box';
        document.body.append(probe);
        var style = getComputedStyle(probe);
        page.interfaceFont = {family: style.fontFamily, size: parseFloat(style.fontSize) || 13};
        probe.remove();
      }
      return page.interfaceFont;
    },

    // A 2D context of no canvas on the page, for measuring text and resolving colours.
    measuring2d: function() {
      var page = FennrakePage;
      if (!page.measuring) page.measuring = document.createElement('canvas').getContext('2d');
      return page.measuring;
    },

    measure: function(css, text) {
      var context = FennrakePage.measuring2d();
      context.font = css;
      return context.measureText(text);
    },

    // gfx::Font's meanings at a scale: a negative height is the em, a positive one the cell
    // (ascent and descent), zero the interface font's size; a face of '' is the interface face.
    font: function(face, height, scale) {
      var page = FennrakePage, key = face + '\u0000' + height + '\u0000' + scale;
      var known = page.fonts[key];
      if (known) return known;
      var ui = page.uiFont();
      var family = face ? '"' + face.replace(/["\\]/g, '') + '", sans-serif' : ui.family;
      var em = height < 0 ? -height : height > 0 ? height : ui.size;
      if (height > 0) {
        var cell = page.measure(height + 'px ' + family, 'Ag');
        var cellHeight = cell.fontBoundingBoxAscent + cell.fontBoundingBoxDescent;
        if (cellHeight > 0) em = height * height / cellHeight;
      }
      var css = em * scale + 'px ' + family;
      var metrics = page.measure(css, 'Ag');
      known = page.fonts[key] = {
        css: css,
        ascent: Math.round(metrics.fontBoundingBoxAscent),
        height: Math.round(metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent)
      };
      return known;
    },

    // The looks of the browser's own push button (its default theme), by ButtonLook.
    buttonLooks: [
      {face: '#efefef', border: '#767676'},
      {face: '#e5e5e5', border: '#4f4f4f'},
      {face: '#f5f5f5', border: '#8d8d8d'}
    ],

    roundedRect: function(context, left, top, width, height, radius) {
      var r = Math.max(0, Math.min(radius, width / 2, height / 2));
      context.beginPath();
      context.moveTo(left + r, top);
      context.arcTo(left + width, top, left + width, top + height, r);
      context.arcTo(left + width, top + height, left, top + height, r);
      context.arcTo(left, top + height, left, top, r);
      context.arcTo(left, top, left + width, top, r);
      context.closePath();
    },

    itemElement: function(win) {
      var page = FennrakePage, element = document.createElement('div');
      // A reader's press of a button is a click on its element; a pointer never reaches it.
      element.addEventListener('click', function() {
        if (element.getAttribute('data-action') != '1') return;
        var item = Number(element.getAttribute('data-item'));
        page.call(function() { _fennrake_accessible_action(win.id, item); });
      });
      return element;
    },

    showBox: function(text, title, icon, buttons) {
      var page = FennrakePage;
      var dialog = document.createElement('dialog');
      dialog.className = 'fennrake-box';
      dialog.setAttribute('role', 'alertdialog');
      dialog.setAttribute('aria-labelledby', 'fennrake-box-title');
      dialog.setAttribute('aria-describedby', 'fennrake-box-text');
      var heading = document.createElement('h1');
      heading.id = 'fennrake-box-title';
      heading.textContent = title;
      var body = document.createElement('div');
      body.className = 'fennrake-box-body';
      var kinds = ['', 'error', 'warning', 'information'];
      if (kinds[icon]) {
        var mark = document.createElement('span');
        mark.className = 'fennrake-box-icon fennrake-box-' + kinds[icon];
        mark.setAttribute('aria-hidden', 'true');
        body.append(mark);
      }
      var message = document.createElement('p');
      message.id = 'fennrake-box-text';
      message.textContent = text.replace(/\r/g, '');
      body.append(message);
      var row = document.createElement('div');
      row.className = 'fennrake-box-buttons';
      var withCancel = buttons == 1;
      var closed = withCancel ? 1 : 0;  // closing chooses Cancel, or OK where there is none
      var answered = false;
      function answer(result) {
        if (answered || page.dialog !== dialog) return;
        answered = true;
        page.dialog = null;
        dialog.close();
        dialog.remove();
        page.call(function() { _fennrake_box_answered(result); });
      }
      function button(caption, result) {
        var b = document.createElement('button');
        b.type = 'button';
        b.textContent = caption;
        b.addEventListener('click', function() { answer(result); });
        row.append(b);
        return b;
      }
      var ok = button('OK', 0);
      if (withCancel) button('Cancel', 1);
      dialog.addEventListener('cancel', function(event) {
        event.preventDefault();
        answer(closed);
      });
      dialog.addEventListener('close', function() { answer(closed); });
      dialog.append(heading, body, row);
      document.body.append(dialog);
      page.dialog = dialog;
      dialog.showModal();
      ok.focus();
    }
  },

  fennrake_page_set_title: function(title) {
    document.title = UTF8ToString(title);
  },

  // As a canvas resolves the CSS system colour, which costs no style pass of the page.
  fennrake_page_system_colour__deps: ['$FennrakePage'],
  fennrake_page_system_colour: function(index) {
    var names = {5: 'Canvas', 8: 'CanvasText', 15: 'ButtonFace', 18: 'ButtonText'};
    var context = FennrakePage.measuring2d();
    context.fillStyle = '#000000';
    context.fillStyle = names[index] || 'ButtonFace';
    var colour = String(context.fillStyle);
    return /^#[0-9a-f]{6}$/i.test(colour) ? parseInt(colour.slice(1), 16) : 0;
  },

  fennrake_page_can_show_boxes: function() {
    return typeof HTMLDialogElement == 'function' && 'showModal' in HTMLDialogElement.prototype;
  },

  fennrake_page_show_box__deps: ['$FennrakePage'],
  fennrake_page_show_box: function(text, title, icon, buttons) {
    FennrakePage.showBox(UTF8ToString(text), UTF8ToString(title), icon, buttons);
  },

  fennrake_page_end__deps: ['$FennrakePage'],
  fennrake_page_end: function(why) {
    var reason = UTF8ToString(why);
    FennrakePage.end(reason, reason ? 1 : EXITSTATUS | 0);
  },

  fennrake_page_new_window__deps: ['$FennrakePage'],
  fennrake_page_new_window: function(width, height, background, caption) {
    var page = FennrakePage, id = page.nextWindow++;
    var element = document.createElement('div');
    element.className = 'fennrake-window';
    element.hidden = true;
    element.setAttribute('role', 'region');
    element.setAttribute('aria-label', UTF8ToString(caption));
    element.style.width = width + 'px';
    element.style.height = height + 'px';
    element.style.background = page.css(background);
    var canvas = document.createElement('canvas');
    canvas.setAttribute('aria-hidden', 'true');
    canvas.style.width = width + 'px';
    canvas.style.height = height + 'px';
    var items = document.createElement('div');
    items.className = 'fennrake-items';
    items.setAttribute('role', 'none');
    var says = document.createElement('div');
    says.id = 'fennrake-window-' + id + '-says';
    says.hidden = true;
    element.setAttribute('aria-describedby', says.id);
    element.append(canvas, items, says);
    page.desktop().append(element);
    var win = {
      id: id, element: element, canvas: canvas, items: items, says: says, width: width,
      height: height, scale: 1, context: null, paintAsked: false, itemElements: []
    };
    page.windows[id] = win;
    page.sizeCanvas(win);
    page.listen(win);
    return id;
  },

  fennrake_page_window_scale__deps: ['$FennrakePage'],
  fennrake_page_window_scale: function(id) {
    var win = FennrakePage.windows[id];
    return win ? win.scale : 1;
  },

  fennrake_page_show_window__deps: ['$FennrakePage'],
  fennrake_page_show_window: function(id) {
    var page = FennrakePage, win = page.windows[id];
    if (!win) return;
    win.element.hidden = false;
    // It is drawn before this task ends; the frame after the next one shows it.
    if (!page.firstFrameMarked) {
      page.firstFrameMarked = true;
      requestAnimationFrame(function() {
        setTimeout(function() {
          performance.mark('fennrake-first-frame');
          var waiting = page.afterFirstFrame;
          page.afterFirstFrame = null;
          waiting.forEach(function(run) { run(); });
        });
      });
    }
  },

  fennrake_page_remove_window__deps: ['$FennrakePage'],
  fennrake_page_remove_window: function(id) {
    var win = FennrakePage.windows[id];
    if (!win) return;
    win.element.remove();
    delete FennrakePage.windows[id];
  },

  fennrake_page_add_icon__deps: ['$FennrakePage'],
  // Made once the first frame is out: encoding it costs more than drawing the window.
  fennrake_page_add_icon: function(id, rgba, width, height) {
    var page = FennrakePage;
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4).slice();
    function make() {
      if (!page.iconPlaceholderGone) {
        page.iconPlaceholderGone = true;
        document.querySelectorAll('link[rel~="icon"]').forEach(function(link) { link.remove(); });
      }
      var canvas = document.createElement('canvas');
      canvas.width = width;
      canvas.height = height;
      canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
      var link = document.createElement('link');
      link.rel = 'icon';
      link.type = 'image/png';
      link.sizes = width + 'x' + height;
      link.href = canvas.toDataURL('image/png');
      document.head.append(link);
    }
    if (page.afterFirstFrame) page.afterFirstFrame.push(make);
    else make();
  },

  fennrake_page_request_paint__deps: ['$FennrakePage'],
  fennrake_page_request_paint: function(id) {
    var page = FennrakePage, win = page.windows[id];
    if (!win || win.paintAsked) return;
    win.paintAsked = true;
    requestAnimationFrame(function() {
      win.paintAsked = false;
      page.call(function() { _fennrake_paint(id); });
    });
  },

  fennrake_canvas_fill__deps: ['$FennrakePage'],
  fennrake_canvas_fill: function(id, left, top, right, bottom, pixel) {
    var win = FennrakePage.windows[id];
    if (!win) return;
    win.context.fillStyle = FennrakePage.css(pixel);
    win.context.fillRect(left, top, right - left, bottom - top);
  },

  fennrake_page_new_image__deps: ['$FennrakePage'],
  fennrake_page_new_image: function(rgba, width, height) {
    var page = FennrakePage;
    try {
      var canvas = typeof OffscreenCanvas == 'function' ? new OffscreenCanvas(width, height) :
          Object.assign(document.createElement('canvas'), {width: width, height: height});
      var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
      canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
    } catch (e) {
      return 0;  // no canvas of that size (or no memory for it)
    }
    page.images[page.nextImage] = canvas;
    return page.nextImage++;
  },

  fennrake_page_free_image__deps: ['$FennrakePage'],
  fennrake_page_free_image: function(id) {
    delete FennrakePage.images[id];
  },

  fennrake_canvas_image__deps: ['$FennrakePage'],
  fennrake_canvas_image: function(id, image, x, y, clipLeft, clipTop, clipRight, clipBottom) {
    var page = FennrakePage, win = page.windows[id], source = page.images[image];
    if (!win || !source) return;
    var left = Math.max(clipLeft, x), top = Math.max(clipTop, y);
    var right = Math.min(clipRight, x + source.width), bottom = Math.min(clipBottom, y + source.height);
    if (right <= left || bottom <= top) return;
    win.context.drawImage(source, left - x, top - y, right - left, bottom - top, left, top,
                          right - left, bottom - top);
  },

  fennrake_canvas_button_face__deps: ['$FennrakePage'],
  fennrake_canvas_button_face: function(id, left, top, right, bottom, look, clipLeft, clipTop,
                                        clipRight, clipBottom) {
    var page = FennrakePage, win = page.windows[id];
    if (!win) return;
    var colours = page.buttonLooks[look] || page.buttonLooks[0];
    var context = win.context, s = win.scale, width = right - left, height = bottom - top;
    context.save();
    page.clip(context, clipLeft, clipTop, clipRight, clipBottom);
    context.fillStyle = colours.border;
    page.roundedRect(context, left, top, width, height, 2 * s);
    context.fill();
    context.fillStyle = colours.face;
    page.roundedRect(context, left + s, top + s, width - 2 * s, height - 2 * s, s);
    context.fill();
    context.restore();
  },

  fennrake_canvas_text__deps: ['$FennrakePage'],
  fennrake_canvas_text: function(id, x, y, text, face, height, scale, pixel, clipLeft, clipTop,
                                 clipRight, clipBottom) {
    var page = FennrakePage, win = page.windows[id];
    if (!win) return;
    var font = page.font(UTF8ToString(face), height, scale);
    var context = win.context;
    context.save();
    page.clip(context, clipLeft, clipTop, clipRight, clipBottom);
    context.font = font.css;
    context.textBaseline = 'alphabetic';
    context.fillStyle = page.css(pixel);
    context.fillText(UTF8ToString(text), x, y + font.ascent);
    context.restore();
  },

  fennrake_canvas_text_width__deps: ['$FennrakePage'],
  fennrake_canvas_text_width: function(text, face, height) {
    var page = FennrakePage, font = page.font(UTF8ToString(face), height, 1);
    return Math.round(page.measure(font.css, UTF8ToString(text)).width);
  },

  fennrake_canvas_text_height__deps: ['$FennrakePage'],
  fennrake_canvas_text_height: function(face, height) {
    return FennrakePage.font(UTF8ToString(face), height, 1).height;
  },

  fennrake_page_set_item_count__deps: ['$FennrakePage'],
  fennrake_page_set_item_count: function(id, count) {
    var page = FennrakePage, win = page.windows[id];
    if (!win) return;
    win.items.textContent = '';
    win.itemElements = [];
    for (var i = 0; i < count; i++) {
      var element = page.itemElement(win);
      win.itemElements.push(element);
      win.items.append(element);
    }
  },

  fennrake_page_set_item__deps: ['$FennrakePage'],
  fennrake_page_set_item: function(id, place, item, role, name, left, top, right, bottom,
                                   hasAction) {
    var win = FennrakePage.windows[id];
    var element = win && win.itemElements[place];
    if (!element) return;
    element.setAttribute('role', role == 1 ? 'button' : 'img');
    var label = UTF8ToString(name);
    if (label) element.setAttribute('aria-label', label);
    else element.removeAttribute('aria-label');
    element.setAttribute('data-item', String(item));
    element.setAttribute('data-action', hasAction ? '1' : '0');
    element.style.left = left + 'px';
    element.style.top = top + 'px';
    element.style.width = right - left + 'px';
    element.style.height = bottom - top + 'px';
  },

  fennrake_page_set_description__deps: ['$FennrakePage'],
  fennrake_page_set_description: function(id, text) {
    var win = FennrakePage.windows[id];
    if (win) win.says.textContent = UTF8ToString(text);
  },

  fennrake_page_file_status: function(name, reason, size) {
    var file = fennrakeFiles[UTF8ToString(name)];
    if (!file || file.missing) return 0;
    if (file.failed === undefined) return 1;
    if (reason) stringToUTF8(file.failed, reason, size);
    return 2;
  },

  fennrake_page_file_size: function(name) {
    return fennrakeFiles[UTF8ToString(name)].bytes.length;
  },

  fennrake_page_copy_file: function(name, into) {
    HEAPU8.set(fennrakeFiles[UTF8ToString(name)].bytes, into);
  }
});
