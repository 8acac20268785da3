// The page's picture decoder, a worker: each picture's file, as it arrives, is decoded here by
// the browser's own decoder, off the page's thread, into what the engine's decoder (stb) makes
// of it: RGBA, 8 bits a channel, alpha straight (not multiplied into the colour), rows from
// the top, no colour space conversion. The page hands the pixels to the engine, which then
// has nothing to decode when it first draws the picture.
//
// A message {id, path, bytes} is answered {id, width, height, pixels, way} (pixels an
// ArrayBuffer, handed over), or {id, error} where no way gives them exactly; the engine then
// decodes the file itself. The ways, tried in this order:
//   decoder  ImageDecoder (WebCodecs): the decoded frame copied out as it is;
//   webgl    createImageBitmap, uploaded to a WebGL texture with nothing multiplied or
//            converted, and read back: the texture's bytes are the bitmap's;
//   canvas   createImageBitmap drawn on a 2D canvas and read back. A 2D canvas keeps colour
//            premultiplied, which loses colour levels where alpha is low, so this way is
//            taken only for a picture whose every pixel is opaque or clear (the colour under
//            a clear pixel is never seen: the engine premultiplies before it draws).
// A browser may offer a way and not keep to what was asked of it (one ImageDecoder hands
// back premultiplied colour whatever premultiplyAlpha says), so before the decoder or the
// WebGL way is first taken it decodes two small pictures whose every pixel is known, one
// RGBA and one of a palette with alpha, each pixel's alpha between clear and opaque; a way
// that misses one level of one of them is not taken.
'use strict';

const WAYS = ['decoder', 'webgl', 'canvas'];
const failed = new Set();  // ways this browser does not have, found once

function copyFrame(frame, width, height) {
  const format = frame.format;
  const swap = format === 'BGRA' || format === 'BGRX';
  if (!swap && format !== 'RGBA' && format !== 'RGBX') throw new Error('frame format ' + format);
  const out = new Uint8Array(width * height * 4);
  return frame.copyTo(out, {rect: {x: 0, y: 0, width, height}, layout: [{offset: 0, stride: width * 4}]}).then(() => {
    const opaque = format === 'RGBX' || format === 'BGRX';
    if (swap || opaque) {
      for (let i = 0; i < out.length; i += 4) {
        if (swap) { const b = out[i]; out[i] = out[i + 2]; out[i + 2] = b; }
        if (opaque) out[i + 3] = 255;
      }
    }
    return out;
  });
}

async function byDecoder(bytes, type) {
  if (typeof ImageDecoder !== 'function') throw new Error('no ImageDecoder');
  const decoder = new ImageDecoder({data: bytes, type, premultiplyAlpha: 'none', colorSpaceConversion: 'none'});
  try {
    const {image} = await decoder.decode();
    try {
      const width = image.displayWidth, height = image.displayHeight;
      return {width, height, pixels: await copyFrame(image, width, height)};
    } finally {
      image.close();
    }
  } finally {
    decoder.close();
  }
}

const bitmapOf = (bytes, type) => createImageBitmap(new Blob([bytes], {type}),
    {premultiplyAlpha: 'none', colorSpaceConversion: 'none'});

let gl = null;
async function byWebgl(bytes, type) {
  if (typeof OffscreenCanvas !== 'function') throw new Error('no OffscreenCanvas');
  if (!gl) {
    gl = new OffscreenCanvas(1, 1).getContext('webgl', {premultipliedAlpha: false, antialias: false});
    if (!gl) throw new Error('no WebGL in a worker');
  }
  const bitmap = await bitmapOf(bytes, type);
  const width = bitmap.width, height = bitmap.height;
  const texture = gl.createTexture(), frame = gl.createFramebuffer();
  try {
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
    gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
    gl.bindFramebuffer(gl.FRAMEBUFFER, frame);
    gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
    if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) !== gl.FRAMEBUFFER_COMPLETE) throw new Error('no framebuffer');
    const pixels = new Uint8Array(width * height * 4);
    gl.pixelStorei(gl.PACK_ALIGNMENT, 1);
    gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    const error = gl.getError();
    if (error) throw new Error('WebGL error ' + error);
    return {width, height, pixels};
  } finally {
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    gl.deleteFramebuffer(frame);
    gl.deleteTexture(texture);
    bitmap.close();
  }
}

async function byCanvas(bytes, type) {
  if (typeof OffscreenCanvas !== 'function') throw new Error('no OffscreenCanvas');
  const bitmap = await bitmapOf(bytes, type);
  const width = bitmap.width, height = bitmap.height;
  try {
    const c = new OffscreenCanvas(width, height).getContext('2d', {willReadFrequently: true});
    c.drawImage(bitmap, 0, 0);
    const pixels = new Uint8Array(c.getImageData(0, 0, width, height).data.buffer);
    for (let i = 3; i < pixels.length; i += 4) {
      if (pixels[i] !== 0 && pixels[i] !== 255) throw new Error('not exact: alpha between clear and opaque');
    }
    return {width, height, pixels};
  } finally {
    bitmap.close();
  }
}

const BY = {decoder: byDecoder, webgl: byWebgl, canvas: byCanvas};
// Errors of a way that say the browser lacks it, not that this picture cannot be had so.
const LACKS = /^no |^not exact on /;

// The pictures a way must decode exactly before it is taken: 4 x 1 pixels, once as RGBA and
// once as a palette with alpha (tRNS), of these pixels.
const KNOWN = [200, 100, 50, 3, 17, 34, 51, 128, 90, 180, 250, 255, 255, 255, 255, 1];
const PROBES = [
  'iVBORw0KGgoAAAANSUhEUgAAAAQAAAABCAYAAAD5PA/NAAAAGElEQVR42mM4kWLELKhk3BC15dd/IGAEADmbCE3uU2XSAAAAAElFTkSuQmCC',
  'iVBORw0KGgoAAAANSUhEUgAAAAQAAAABCAMAAADO4v//AAAADFBMVEXIZDIRIjNatPr////XHveFAAAABHRSTlMDgP8BpDAfEAAAAA1JREFUeNpjYGBkYgYAAA8AB1vQi30AAAAASUVORK5CYII=',
].map((b64) => Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)));
const checked = new Map();  // way -> Promise of whether it decodes exactly
function exact(way) {
  if (!checked.has(way)) {
    checked.set(way, (async () => {
      for (const probe of PROBES) {
        const {pixels} = await BY[way](probe.slice(), 'image/png');
        if (pixels.length !== KNOWN.length || pixels.some((v, i) => v !== KNOWN[i])) {
          throw new Error('not exact on a known picture: ' + Array.from(pixels).join(','));
        }
      }
    })());
  }
  return checked.get(way);
}

// Every message is answered, whatever happens on the way: the page counts on it.
self.onmessage = (e) => decodeOne(e.data).catch((err) => self.postMessage({id: e.data.id, error: String(err)}));

async function decodeOne(message) {
  const {id, path, bytes} = message;
  // PNG alone: its decoding is lossless, so the browser's pixels can be stb's to the bit.
  const type = /\.png$/i.test(path) ? 'image/png' : '';
  const why = [];
  for (const way of WAYS) {
    if (failed.has(way) || !BY[way] || !type) continue;
    try {
      // The canvas keeps no alpha between clear and opaque, which the check is made of.
      if (way !== 'canvas') await exact(way);
      const {width, height, pixels} = await BY[way](bytes, type);
      if (pixels.length !== width * height * 4) throw new Error('short');
      self.postMessage({id, width, height, pixels: pixels.buffer, way}, [pixels.buffer]);
      return;
    } catch (err) {
      why.push(way + ': ' + (err && err.message || err));
      if (LACKS.test(String(err && err.message))) failed.add(way);
    }
  }
  self.postMessage({id, error: why.join('; ') || 'no way to decode it here'});
}
