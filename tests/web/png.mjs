// Reads the PNG files Chromium's screenshots are (8-bit RGB or RGBA, not interlaced), enough
// to look at a pixel.
import { inflateSync } from 'node:zlib';

export class PNG {
  static read(buf) {
    if (buf.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
    let off = 8, width = 0, height = 0, channels = 0;
    const data = [];
    while (off < buf.length) {
      const len = buf.readUInt32BE(off), type = buf.toString('latin1', off + 4, off + 8);
      const body = buf.subarray(off + 8, off + 8 + len);
      if (type === 'IHDR') {
        width = body.readUInt32BE(0);
        height = body.readUInt32BE(4);
        if (body[8] !== 8 || body[12] !== 0) throw new Error('only 8-bit, non-interlaced PNGs');
        channels = { 2: 3, 6: 4 }[body[9]];
        if (!channels) throw new Error(`colour type ${body[9]}`);
      } else if (type === 'IDAT') {
        data.push(body);
      } else if (type === 'IEND') {
        break;
      }
      off += 12 + len;
    }
    const raw = inflateSync(Buffer.concat(data));
    const stride = width * channels;
    const px = Buffer.alloc(height * stride);
    for (let y = 0; y < height; y++) {
      const f = raw[y * (stride + 1)];
      const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
      for (let x = 0; x < stride; x++) {
        const a = x >= channels ? px[y * stride + x - channels] : 0;
        const b = y > 0 ? px[(y - 1) * stride + x] : 0;
        const c = x >= channels && y > 0 ? px[(y - 1) * stride + x - channels] : 0;
        let v = line[x];
        if (f === 1) v += a;
        else if (f === 2) v += b;
        else if (f === 3) v += (a + b) >> 1;
        else if (f === 4) {
          const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
          v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        }
        px[y * stride + x] = v & 255;
      }
    }
    return new PNG(width, height, channels, px);
  }

  constructor(width, height, channels, px) {
    Object.assign(this, { width, height, channels, px });
  }

  // [r, g, b] of the pixel at (x, y), counted from the top-left.
  pixel(x, y) {
    const i = (y * this.width + x) * this.channels;
    return [this.px[i], this.px[i + 1], this.px[i + 2]];
  }
}
